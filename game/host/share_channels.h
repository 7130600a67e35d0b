// The share channels: three that do nothing on this host, the host's share
// sheet, and the host's app chooser.
#pragma once

#include "game/host/share.h"

class Facebook : public Share {
 public:
  void share(const char*, const char*, const char*) override {}
  const char* getName() const override { return "facebook"; }
};

class Twitter : public Share {
 public:
  void share(const char*, const char*, const char*) override {}
  const char* getName() const override { return "twitter"; }
};

class Line : public Share {
 public:
  void share(const char*, const char*, const char*) override {}
  const char* getName() const override { return "line"; }
};

// The host's share sheet; reports 2 right after handing the share over.
class AndroidIntent : public Share {
 public:
  void share(const char* text, const char* url, const char* image) override;
  const char* getName() const override { return "intent"; }
};

// The host's app chooser: reports 2 once the chooser is shown, and 0 when
// the player picks an app ("onClickShareApp", queued to the main thread).
// One chooser sharer is pending at a time; destroying it forgets it.
class AndroidIntentList : public Share {
 public:
  ~AndroidIntentList() override;
  void share(const char* text, const char* url, const char* image) override;
  const char* getName() const override { return "intent_list"; }

  // Main thread: what the "onClickShareApp" native queues.
  static void deliverAppPicked();
  static AndroidIntentList* pending();
};
