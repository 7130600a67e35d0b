/*
 * Serves one JSON file over loopback HTTP from a background thread. start() checks that the file
 * can be read, registers the handler, binds a port and only then starts the thread, so the port is
 * known when it returns. The handler and the thread work on the heap-allocated State, which the
 * destructor keeps alive until the thread has ended.
 */
#include "host/desktop/config_server.h"

#include <httplib.h>  // the HTTP server

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

namespace desktop {

struct ConfigServer::State {
  httplib::Server server;
  std::thread thread;
  std::string documentPath;
  int port = 0;
  // Atomic because the server's threads count while another thread may read the total.
  std::atomic<unsigned> served{0};
};

namespace {

bool readWhole(const std::string& path, std::string* contents) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  *contents = out.str();
  return static_cast<bool>(in) || in.eof();
}

}  // namespace

std::unique_ptr<ConfigServer> ConfigServer::start(const std::string& documentPath, std::string* error) {
  std::string probe;
  if (!readWhole(documentPath, &probe)) {
    if (error) *error = "configuration document '" + documentPath + "' cannot be read";
    return nullptr;
  }
  auto state = std::make_unique<State>();
  state->documentPath = documentPath;
  // A plain pointer stays valid when the unique_ptr is moved into the ConfigServer, since the
  // State itself does not move.
  State* shared = state.get();
  state->server.Get(kConfigPath, [shared](const httplib::Request&, httplib::Response& response) {
    std::string body;
    if (!readWhole(shared->documentPath, &body)) {
      response.status = 500;
      return;
    }
    response.set_content(body, "application/json");
    // Reached only when the document was read, so a 500 answer is not counted.
    ++shared->served;
  });
  state->port = state->server.bind_to_any_port("127.0.0.1");
  if (state->port <= 0) {
    if (error) *error = "no loopback port could be bound";
    return nullptr;
  }
  state->thread = std::thread([shared] { shared->server.listen_after_bind(); });
  return std::unique_ptr<ConfigServer>(new ConfigServer(std::move(state)));
}

ConfigServer::ConfigServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

ConfigServer::~ConfigServer() {
  // stop() makes the listening call return; without it join() would wait forever.
  state_->server.stop();
  if (state_->thread.joinable()) state_->thread.join();
}

int ConfigServer::port() const { return state_->port; }

std::string ConfigServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(state_->port); }

unsigned ConfigServer::requestsServed() const { return state_->served.load(); }

}  // namespace desktop
