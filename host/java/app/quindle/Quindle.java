package app.quindle;

import java.util.ArrayDeque;

/**
 * The host activity's static side. Every method the native library calls
 * records its name and arguments; a test or the desktop runner takes the
 * records with {@link #nextCall()} and answers them (closing a dialog,
 * picking a share app, delivering a photo) through the natives below.
 */
public final class Quindle {
    private Quindle() {}

    // ---- recording ----------------------------------------------------------

    private static final ArrayDeque<String[]> calls = new ArrayDeque<>();

    private static synchronized void record(String name, Object... args) {
        String[] entry = new String[args.length + 1];
        entry[0] = name;
        for (int i = 0; i < args.length; i++) {
            entry[i + 1] = String.valueOf(args[i]);
        }
        calls.addLast(entry);
    }

    /** The oldest recorded call as {name, arg...}, removed; null when none. */
    public static synchronized String[] nextCall() {
        return calls.pollFirst();
    }

    public static synchronized int pendingCalls() {
        return calls.size();
    }

    public static synchronized void clearCalls() {
        calls.clear();
    }

    // ---- answers the host gives ---------------------------------------------

    private static int bannerHeight = 100;
    private static String resourcePath = null;

    public static synchronized void setBannerHeight(int height) {
        bannerHeight = height;
    }

    public static synchronized void setResourcePath(String path) {
        resourcePath = path;
    }

    // ---- ads ----------------------------------------------------------------

    public static void setIconAdVisibility(boolean visible) { record("setIconAdVisibility", visible); }
    public static void setBannerAdVisibility(boolean visible) { record("setBannerAdVisibility", visible); }
    public static void setWallAdsButtonVisibility(boolean visible) { record("setWallAdsButtonVisibility", visible); }
    public static void showInterstitialAds() { record("showInterstitialAds"); }
    public static void initWallAds(int amoad, int imobile) { record("initWallAds", amoad, imobile); }
    public static void initInterstitialAds(int nend, int imobile) { record("initInterstitialAds", nend, imobile); }
    public static void setWallAdAMoAd(int tab) { record("setWallAdAMoAd", tab); }
    public static void setWallAdImobile(int tab) { record("setWallAdImobile", tab); }

    public static int getBannerHeight() {
        record("getBannerHeight");
        synchronized (Quindle.class) {
            return bannerHeight;
        }
    }

    // ---- analytics ----------------------------------------------------------

    public static void sendTracker(String category, String action, String label, int value) {
        record("sendTracker", category, action, label, value);
    }

    // ---- local notifications ------------------------------------------------

    public static void showLocalNotification(String text, int delay, int id, String sound) {
        record("showLocalNotification", text, delay, id, sound);
    }

    public static void cancelLocalNotification(int id) { record("cancelLocalNotification", id); }

    // ---- platform utilities -------------------------------------------------

    public static void launchBrowser(String url) { record("launchBrowser", url); }
    public static void showFinishDialog(String title, String message) { record("showFinishDialog", title, message); }
    public static void showMessageDialog(String title, String message) { record("showMessageDialog", title, message); }
    public static void showEndDialog() { record("showEndDialog"); }
    public static void keepScreenOn(boolean on) { record("keepScreenOn", on); }

    public static String getResourceFilePath() {
        record("getResourceFilePath");
        synchronized (Quindle.class) {
            return resourcePath;
        }
    }

    // ---- share --------------------------------------------------------------

    public static void share(String text, String url, String image) { record("share", text, url, image); }
    public static void showShareAppList(String text, String url, String image) {
        record("showShareAppList", text, url, image);
    }

    // ---- camera view --------------------------------------------------------

    public static void showCameraView() { record("showCameraView"); }
    public static void removeCameraView() { record("removeCameraView"); }

    // ---- natives the library provides ---------------------------------------

    /** Surface initialisation: width and height of the GL surface in pixels. */
    public static native void nativeInit(int width, int height);
    /** The host's end call. */
    public static native void nativeEnd();
    /** The camera view's photo, a {@link HostBitmap}. */
    public static native void sendPictureData(Object bitmap);

    // Registered by the library at run time, right before the call that needs them.
    public static native void onCloseMessageDialog(int result);
    public static native void onClickShareApp();
    public static native void onTapCameraSceneBackButton();
}
