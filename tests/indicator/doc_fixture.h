// A document started the way the application starts one, with a view that
// records what the document posts to it and the timers it arms.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "app/tessmark_app.h"
#include "app/tessmarkview.h"
#include "indicator/tessmarkdoc.h"
#include "support/message_box_recorder.h"
#include "support/temp_dir.h"

namespace tarvex::test {

// A real indicator view, so the document may log to it, whose posts and timers
// are recorded instead of delivered.
class DocPostView : public CTessmarkView {
 public:
  struct Post {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    bool operator==(const Post&) const = default;
  };
  struct Timer {
    UINT_PTR id;
    UINT ms;
    bool operator==(const Timer&) const = default;
  };

  BOOL PostMessage(UINT msg, WPARAM wp, LPARAM lp) override {
    std::lock_guard<std::mutex> lock(mutex_);
    posts_.push_back({msg, wp, lp});
    posted_.notify_all();
    return TRUE;
  }
  UINT_PTR SetTimer(UINT_PTR id, UINT ms, void*) override {
    std::lock_guard<std::mutex> lock(mutex_);
    timers_.push_back({id, ms});
    return id;
  }
  BOOL KillTimer(UINT_PTR) override { return TRUE; }

  std::vector<Post> posts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return posts_;
  }
  // Waits (at most 5 s) until `post` has been posted from any thread.
  bool WaitForPost(const Post& post) {
    std::unique_lock<std::mutex> lock(mutex_);
    return posted_.wait_for(lock, std::chrono::seconds(5), [&] {
      return std::find(posts_.begin(), posts_.end(), post) != posts_.end();
    });
  }
  std::vector<Timer> timers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return timers_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable posted_;
  std::vector<Post> posts_;
  std::vector<Timer> timers_;
};

// DataFolder in a temp folder, a DDE instance, communications enabled, and
// indicator index 3 for the next document.
class DocFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_data_folder_ = DataFolder;
    DataFolder = data_.folder().c_str();
    CTessmarkApp::CommDisabled = 0;
    CTessmarkApp::NewIndicatorIndex = kIndex;
    ASSERT_EQ(DdeInitializeA(&DdeInst, &NoCallback, 0, 0), DMLERR_NO_ERROR);
  }
  void TearDown() override {
    DdeUninitialize(DdeInst);
    DdeInst = 0;
    CTessmarkApp::CommDisabled = 0;
    DataFolder = saved_data_folder_;
  }

  // Writes the settings file, then starts `doc` with `view` as the application does.
  BOOL Open(CIndSettings& settings, CTessmarkDoc& doc, CView& view) {
    if (!settings.Save(kIndex)) return FALSE;
    doc.AddView(&view);
    return doc.OnNewDocument();
  }

  static HDDEDATA NoCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    return nullptr;
  }

  static constexpr int kIndex = 3;
  TempDir data_;
  MessageBoxRecorder boxes_;

 private:
  CString saved_data_folder_;
};

}  // namespace tarvex::test
