// The loopback configuration server: serves the packaged default
// configuration document on 127.0.0.1 at an ephemeral port, so the game's
// download works on this machine without the real server.
//
// Only GET of kConfigPath is answered (200 with the document, read afresh
// for every request, so an edited file is served at once); every other path
// gets 404, and a document that cannot be read 500. The server listens on
// the loopback interface only.
#pragma once

#include <memory>
#include <string>

namespace desktop {

constexpr char kConfigPath[] = "/pimroy/android/json/init_v2.json";

class ConfigServer {
 public:
  // Starts serving on its own thread. Null with the reason in *error when
  // the document does not exist or no port can be bound.
  static std::unique_ptr<ConfigServer> start(const std::string& documentPath, std::string* error);
  ~ConfigServer();
  ConfigServer(const ConfigServer&) = delete;
  ConfigServer& operator=(const ConfigServer&) = delete;

  int port() const;
  // "http://127.0.0.1:<port>": the base address the game puts the path after.
  std::string baseUrl() const;
  unsigned requestsServed() const;

 private:
  struct State;
  explicit ConfigServer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace desktop
