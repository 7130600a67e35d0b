/*
 * Keeps settings in an in-memory map and saves them to SQLite on request. The constructor opens
 * the database, prepares the table and loads the rows; from then on getters read the map, setters
 * update it and mark the key as changed, and flush() writes the marked keys. When the database
 * cannot be opened or prepared, the handle is null and the maps still work, but flush() returns
 * false. The mutex covers the shared instance and its path, not the maps.
 */
#include "platform/engine/user_default.h"

#include <sqlite3.h>

#include <memory>
#include <mutex>

#include "platform/android/log.h"
#include "platform/engine/file_utils.h"

namespace engine {

namespace {
std::unique_ptr<UserDefault> g_instance;
std::string g_path;
std::mutex g_mutex;

const char* kTag = "UserDefault";

bool exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    android_log_print(ANDROID_LOG_ERROR, kTag, "%s: %s", sql, message ? message : "?");
    sqlite3_free(message);
    return false;
  }
  return true;
}
}  // namespace

UserDefault* UserDefault::getInstance() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_instance) {
    // The path counts only when an instance is created, so setDatabasePath() leaves a live one on
    // its old file until destroyInstance().
    std::string path = g_path.empty() ? FileUtils::getInstance()->getWritablePath() + "UserDefault.sqlite" : g_path;
    g_instance.reset(new UserDefault(path));
  }
  return g_instance.get();
}

void UserDefault::destroyInstance() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_instance.reset();
}

void UserDefault::setDatabasePath(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_path = path;
}

UserDefault::UserDefault(const std::string& path) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the error text and has to be
    // closed; closing null does nothing.
    android_log_print(ANDROID_LOG_ERROR, kTag, "cannot open %s: %s", path.c_str(), db_ ? sqlite3_errmsg(db_) : "?");
    sqlite3_close(db_);
    db_ = nullptr;
    return;
  }
  sqlite3_busy_timeout(db_, 2000);
  if (!exec(db_, "PRAGMA journal_mode=WAL") || !exec(db_, "PRAGMA synchronous=FULL") ||
      !exec(db_, "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, type INTEGER NOT NULL, value)")) {
    sqlite3_close(db_);
    db_ = nullptr;
    return;
  }
  load();
}

UserDefault::~UserDefault() {
  if (db_) sqlite3_close(db_);
}

void UserDefault::load() {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM settings", -1, &stmt, nullptr) != SQLITE_OK) return;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    const char* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    int type = sqlite3_column_int(stmt, 1);
    // Checked before the cast, so no value outside the enum's 0 to 3 gets into the map.
    if (!key || type < 0 || type > 3) continue;
    Value v{static_cast<Type>(type), 0, 0.0, std::string()};
    switch (v.type) {
      case Type::Integer:
      case Type::Boolean: v.integer = sqlite3_column_int64(stmt, 2); break;
      case Type::Double: v.real = sqlite3_column_double(stmt, 2); break;
      case Type::String: {
        const unsigned char* text = sqlite3_column_text(stmt, 2);
        // The byte count is asked for after the text, since the text call may convert the value
        // and change its length. Using it keeps embedded zero bytes.
        v.text.assign(text ? reinterpret_cast<const char*>(text) : "",
                      static_cast<size_t>(sqlite3_column_bytes(stmt, 2)));
        break;
      }
    }
    values_[key] = std::move(v);
  }
  sqlite3_finalize(stmt);
}

const UserDefault::Value* UserDefault::find(const char* key, Type type) const {
  if (!key) return nullptr;
  auto it = values_.find(key);
  if (it == values_.end() || it->second.type != type) return nullptr;
  return &it->second;
}

void UserDefault::store(const char* key, Value value) {
  if (!key) return;
  // Replaces the type as well as the value, so a key set as integer and then as boolean reads only
  // as boolean.
  values_[key] = std::move(value);
  changed_[key] = true;
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue) const {
  const Value* v = find(key, Type::Integer);
  return v ? static_cast<int>(v->integer) : defaultValue;
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) const {
  const Value* v = find(key, Type::Boolean);
  return v ? v->integer != 0 : defaultValue;
}

double UserDefault::getDoubleForKey(const char* key, double defaultValue) const {
  const Value* v = find(key, Type::Double);
  return v ? v->real : defaultValue;
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue) const {
  const Value* v = find(key, Type::String);
  return v ? v->text : defaultValue;
}

void UserDefault::setIntegerForKey(const char* key, int value) { store(key, Value{Type::Integer, value, 0.0, {}}); }
void UserDefault::setBoolForKey(const char* key, bool value) { store(key, Value{Type::Boolean, value ? 1 : 0, 0.0, {}}); }
void UserDefault::setDoubleForKey(const char* key, double value) { store(key, Value{Type::Double, 0, value, {}}); }
void UserDefault::setStringForKey(const char* key, const std::string& value) {
  store(key, Value{Type::String, 0, 0.0, value});
}

// Ignores the type: a key stored as a string gives true here, while getIntegerForKey() still
// returns its default.
bool UserDefault::hasKey(const char* key) const { return key && values_.count(key) > 0; }

bool UserDefault::flush() {
  if (!db_) return false;
  if (changed_.empty()) return true;
  // Takes the write lock at once, so a busy database is met here before any row is written.
  if (!exec(db_, "BEGIN IMMEDIATE")) return false;
  sqlite3_stmt* stmt = nullptr;
  bool ok = sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO settings (key, type, value) VALUES (?, ?, ?)", -1, &stmt,
                               nullptr) == SQLITE_OK;
  for (auto it = changed_.begin(); ok && it != changed_.end(); ++it) {
    const Value& v = values_[it->first];
    sqlite3_bind_text(stmt, 1, it->first.c_str(), static_cast<int>(it->first.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 2, static_cast<int>(v.type));
    switch (v.type) {
      case Type::Integer:
      case Type::Boolean: sqlite3_bind_int64(stmt, 3, v.integer); break;
      case Type::Double: sqlite3_bind_double(stmt, 3, v.real); break;
      case Type::String:
        sqlite3_bind_text(stmt, 3, v.text.c_str(), static_cast<int>(v.text.size()), SQLITE_TRANSIENT);
        break;
    }
    ok = sqlite3_step(stmt) == SQLITE_DONE;
    // A statement must be reset before its parameters can be bound for the next key.
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  if (ok) ok = exec(db_, "COMMIT");
  if (!ok) {
    // Logged before the rollback, which would replace the connection's error text.
    android_log_print(ANDROID_LOG_ERROR, kTag, "flush failed: %s", sqlite3_errmsg(db_));
    exec(db_, "ROLLBACK");
    return false;
  }
  // Cleared only after the commit, so a failed flush leaves the keys marked for the next try.
  changed_.clear();
  return true;
}

}  // namespace engine
