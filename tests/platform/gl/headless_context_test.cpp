/*
 * Checks that a GL context without a window can clear, read back, render to a framebuffer object
 * and answer extension queries. Each test creates a context of its own and keeps it in scope while
 * it makes GL calls, since those need a current context. Creation reports failure through an empty
 * result and a message, which the tests print.
 */
#include "platform/gl/headless_context.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/gl/extensions.h"
#include "platform/gl/gl_check.h"

namespace {

TEST(HeadlessContext, ClearsAndReadsBack) {
  std::string error;
  auto context = gl::HeadlessContext::create(64, 32, &error);
  ASSERT_TRUE(context) << error;
  QD_GL(glViewport(0, 0, 64, 32));
  QD_GL(glClearColor(1.0f, 0.5f, 0.0f, 1.0f));
  QD_GL(glClear(GL_COLOR_BUFFER_BIT));
  // A scissored clear marks the bottom-left corner, so a flipped read shows.
  QD_GL(glEnable(GL_SCISSOR_TEST));
  QD_GL(glScissor(0, 0, 8, 4));
  QD_GL(glClearColor(0.0f, 0.0f, 1.0f, 1.0f));
  QD_GL(glClear(GL_COLOR_BUFFER_BIT));
  QD_GL(glDisable(GL_SCISSOR_TEST));

  std::vector<unsigned char> pixels(64 * 32 * 4);
  QD_GL(glReadPixels(0, 0, 64, 32, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data()));
  // Four bytes per pixel, rows from the bottom up as glReadPixels delivers them, so (0, 0) is in
  // the scissored corner and (63, 31) is the top right.
  auto at = [&](int x, int y) { return &pixels[(static_cast<size_t>(y) * 64 + x) * 4]; };
  EXPECT_EQ(at(0, 0)[0], 0);
  EXPECT_EQ(at(0, 0)[2], 255);
  EXPECT_EQ(at(63, 31)[0], 255);
  // 0.5 * 255 is 127.5, which may be stored as 127 or 128.
  EXPECT_NEAR(at(63, 31)[1], 128, 1);
  EXPECT_EQ(at(63, 31)[2], 0);
  EXPECT_EQ(at(63, 31)[3], 255);
  EXPECT_TRUE(gl::checkErrors("readback", __FILE__, __LINE__));
}

TEST(HeadlessContext, OffscreenFrameBufferOfTheFaceSizeIsComplete) {
  std::string error;
  auto context = gl::HeadlessContext::create(16, 16, &error);
  ASSERT_TRUE(context) << error;
  // Not a valid binding, so a query that writes nothing cannot pass for the default framebuffer 0.
  GLint previous = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  EXPECT_EQ(previous, 0);
  GLuint fbo = 0, colour = 0, depth = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  // Core ES 2.0 has no RGBA8 renderbuffers; they come with an extension, and without it this
  // attachment would have no storage and the framebuffer would be incomplete.
  glRenderbufferStorage(GL_RENDERBUFFER, 0x8058 /* RGBA8 */, 256, 256);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  // ES 2.0 wants all attachments to have the same size, so this must match the colour buffer.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 256, 256);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteRenderbuffers(1, &colour);
  glDeleteRenderbuffers(1, &depth);
  glDeleteFramebuffers(1, &fbo);
  EXPECT_TRUE(gl::checkErrors("fbo", __FILE__, __LINE__));
}

TEST(HeadlessContext, ExtensionsAreMatchedByTheirWholeName) {
  std::string error;
  auto context = gl::HeadlessContext::create(16, 16, &error);
  ASSERT_TRUE(context) << error;
  const std::string list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  // The first and the last name of the list, and a name cut short.
  const std::string first = list.substr(0, list.find(' '));
  // The list may end in a space, which would leave the last name empty: "A B " is first trimmed to
  // "A B", then cut to "B".
  std::string last = list.substr(0, list.find_last_not_of(' ') + 1);
  last = last.substr(last.rfind(' ') + 1);
  ASSERT_GT(first.size(), 1u);
  EXPECT_TRUE(gl::hasExtension(first.c_str()));
  EXPECT_TRUE(gl::hasExtension(last.c_str()));
  // The shortened name still occurs inside the list, so a plain substring search would wrongly
  // accept it.
  EXPECT_FALSE(gl::hasExtension(first.substr(0, first.size() - 1).c_str()));
  EXPECT_FALSE(gl::hasExtension((first + "_more").c_str()));
  // An empty string is found in every list by a substring search, so it needs its own refusal.
  EXPECT_FALSE(gl::hasExtension(""));
}

TEST(HeadlessContext, RefusesAnEmptySize) {
  std::string error;
  EXPECT_FALSE(gl::HeadlessContext::create(0, 10, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
