package app.quindle;

/** A host activity without any of the methods the game calls. */
public final class Quindle {
    private Quindle() {}
}
