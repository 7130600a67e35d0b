// Stored settings: integer, boolean, double (64-bit) and string values by
// key, kept in memory and written to one SQLite database by flush().
//
// Each flush writes every changed key in one transaction (WAL journal,
// synchronous=FULL), so after a crash the store holds either all of a flush
// or none of it. Reading a key with another type than it was stored with
// gives the default. Values set but not flushed are lost with the process.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct sqlite3;

namespace engine {

class UserDefault {
 public:
  // The store in the writable directory ("UserDefault.sqlite"), opened on
  // first use.
  static UserDefault* getInstance();
  // Closes the instance (unflushed values are dropped); the next
  // getInstance() opens the file again. For tests and restarts.
  static void destroyInstance();
  // Where the next getInstance() opens its database (tests).
  static void setDatabasePath(const std::string& path);

  int getIntegerForKey(const char* key, int defaultValue = 0) const;
  bool getBoolForKey(const char* key, bool defaultValue = false) const;
  double getDoubleForKey(const char* key, double defaultValue = 0.0) const;
  std::string getStringForKey(const char* key, const std::string& defaultValue = std::string()) const;

  void setIntegerForKey(const char* key, int value);
  void setBoolForKey(const char* key, bool value);
  void setDoubleForKey(const char* key, double value);
  void setStringForKey(const char* key, const std::string& value);

  bool hasKey(const char* key) const;

  // Writes every changed key; false (and nothing written) when the database
  // refuses. The in-memory values stay either way.
  bool flush();

  // Whether the database opened; when it did not, values live in memory only.
  bool isPersistent() const { return db_ != nullptr; }

  ~UserDefault();
  UserDefault(const UserDefault&) = delete;
  UserDefault& operator=(const UserDefault&) = delete;

 private:
  explicit UserDefault(const std::string& path);
  enum class Type { Integer = 0, Boolean = 1, Double = 2, String = 3 };
  struct Value {
    Type type;
    int64_t integer;
    double real;
    std::string text;
  };
  const Value* find(const char* key, Type type) const;
  void store(const char* key, Value value);
  void load();

  sqlite3* db_ = nullptr;
  std::map<std::string, Value> values_;
  std::map<std::string, bool> changed_;
};

}  // namespace engine
