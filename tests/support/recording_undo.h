#pragma once
// An undo recorder for tests: remembers what it was told and releases what
// it was handed ownership of.
#include <vector>

#include "plugin/edit_object.h"

class RecordingUndoC : public UndoC {
 public:
  RecordingUndoC() = default;
  ~RecordingUndoC() override {
    for (EditObjectC* o : m_rOwned) o->release();
  }
  RecordingUndoC(const RecordingUndoC&) = delete;
  RecordingUndoC& operator=(const RecordingUndoC&) = delete;

  void add_snapshot(EditObjectC* snapshot) override { m_rOwned.push_back(snapshot); }
  void add_removed(EditObjectC* object) override {
    m_rRemoved.push_back(object);
    m_rOwned.push_back(object);
  }
  void add_created(EditObjectC* object) override { m_rCreated.push_back(object); }

  std::vector<EditObjectC*> m_rOwned, m_rRemoved, m_rCreated;
};
