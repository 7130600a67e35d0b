// Frame buffer objects laid out like the window's frame buffer.
//
// Mesa keeps a window-system frame buffer (a pbuffer too) upside down and
// rasterises into it with the top-left fill rule; a frame buffer object is
// kept the right way up with the opposite rule, so the same quads can
// differ in a few edge and filtering pixels between the two. The extension
// GL_MESA_framebuffer_flip_y lets an object be drawn the window's way.
#pragma once

namespace gl {

// Marks the bound frame buffer object to be drawn as the window's frame
// buffer is: rows top to bottom in memory (row 0 of its texture is the
// top). False, with nothing changed, when the context lacks the extension.
bool flipBoundFramebufferLikeWindow();

}  // namespace gl
