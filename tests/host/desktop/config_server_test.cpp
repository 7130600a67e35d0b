/*
 * Runs the config server on a temporary JSON document and queries it over real HTTP on the
 * loopback address. The document is read for each request rather than kept from the start, so
 * edits and removal show in the next response. Starting needs a readable document; otherwise no
 * server is returned and the error text says why.
 */
#include "host/desktop/config_server.h"

#include <httplib.h>
#include <gtest/gtest.h>

#include "platform/engine/file_utils.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(ConfigServer, ServesTheDocumentOnLoopbackAndNothingElse) {
  testing_support::TempDir dir;
  std::string document = dir.path() + "init_v2.json";
  ASSERT_TRUE(engine::FileUtils::writeFileAtomically(document, "{\"version\": 1}"));
  std::string error;
  auto server = desktop::ConfigServer::start(document, &error);
  ASSERT_TRUE(server) << error;
  EXPECT_GT(server->port(), 0);
  EXPECT_EQ(server->baseUrl(), "http://127.0.0.1:" + std::to_string(server->port()));

  httplib::Client client("127.0.0.1", server->port());
  auto response = client.Get(desktop::kConfigPath);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, "{\"version\": 1}");
  EXPECT_EQ(response->get_header_value("Content-Type"), "application/json");

  // An edited document is served at once.
  ASSERT_TRUE(engine::FileUtils::writeFileAtomically(document, "{}"));
  EXPECT_EQ(client.Get(desktop::kConfigPath)->body, "{}");
  // Another path and another method on the right path both give 404.
  EXPECT_EQ(client.Get("/other.json")->status, 404);
  EXPECT_EQ(client.Post(desktop::kConfigPath, "x", "text/plain")->status, 404);
  // A document gone since start is a server error, not an empty success.
  engine::FileUtils::removeFile(document);
  EXPECT_EQ(client.Get(desktop::kConfigPath)->status, 500);
  // Five requests were sent, but only the two answered with the document count.
  EXPECT_EQ(server->requestsServed(), 2u);
}

TEST(ConfigServer, RefusesAMissingDocument) {
  std::string error;
  EXPECT_FALSE(desktop::ConfigServer::start("/nonexistent/init_v2.json", &error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

}  // namespace
