// Where the configuration document comes from: the server's base address
// (a setting; scheme, host and any port) followed by the fixed path, and the
// check a downloaded body passes before it may replace "init.json".
#pragma once

#include <string>
#include <vector>

namespace config_source {

constexpr char kDocumentPath[] = "/pimroy/android/json/init_v2.json";
// Used until the host sets another base address.
constexpr char kDefaultBaseUrl[] = "http://127.0.0.1:8080";

void setServerBaseUrl(const std::string& baseUrl);
std::string serverBaseUrl();
// The base address (without a trailing "/") followed by kDocumentPath.
std::string documentUrl();

// Whether the body is a configuration document the game can run on (the
// same reading InitData gives "init.json"). The reason goes to *why.
bool isUsableDocument(const std::vector<char>& body, std::string* why);

}  // namespace config_source
