package app.quindle;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;

/**
 * A picture handed to the library: rows from the top, stride bytes apart, in
 * a direct buffer. Format 1 is RGBA_8888 (bytes R, G, B, A), 4 is RGB_565.
 */
public final class HostBitmap {
    public static final int FORMAT_RGBA_8888 = 1;
    public static final int FORMAT_RGB_565 = 4;

    public final int width;
    public final int height;
    public final int stride;
    public final int format;
    public final ByteBuffer pixels;

    public HostBitmap(int width, int height, int format) {
        this.width = width;
        this.height = height;
        this.format = format;
        this.stride = width * (format == FORMAT_RGB_565 ? 2 : 4);
        this.pixels = ByteBuffer.allocateDirect(Math.max(0, stride * height)).order(ByteOrder.nativeOrder());
    }

    /** A bitmap over caller-made pixels (a stride or buffer that may not fit). */
    public HostBitmap(int width, int height, int stride, int format, ByteBuffer pixels) {
        this.width = width;
        this.height = height;
        this.stride = stride;
        this.format = format;
        this.pixels = pixels;
    }
}
