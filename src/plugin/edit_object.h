#pragma once
// Common base of every persistent engine object: composition, layers,
// effects, time segments and keys, parameters, groups, tracks, file handles,
// the file list and importables.
//
// Ownership: an object owns its children, except an undo copy (one whose
// undo source is set), which shares the children of its source and never
// releases them. `save` writes exactly what `load` reads.
#include <cstdint>

#include "plugin/plugin_object.h"

class ChunkReaderC;
class ChunkWriterC;
class EditObjectC;

// Editor undo recorder; the player never sets one. Ownership of what it is
// handed passes to it.
class UndoC {
 public:
  virtual ~UndoC() = default;
  // A snapshot made by clone_for_undo before a change.
  virtual void add_snapshot(EditObjectC* snapshot) = 0;
  // An object its owner removed from a list.
  virtual void add_removed(EditObjectC* object) = 0;
  // An object its owner created and still owns.
  virtual void add_created(EditObjectC* object) = 0;
};

class EditObjectC : public PluginObjectC {
 public:
  // New object of the same class with default contents; the caller owns it.
  EditObjectC* create() const override = 0;
  // New object of the same class whose undo source is this object.
  virtual EditObjectC* create_undo_copy() const;
  // Deep copy of the contents of another object of the same class.
  virtual void copy_from(const EditObjectC* other) = 0;
  // Restores the contents from a snapshot or its source: an undo copy
  // shares the other's children (share_from), an ordinary object copies
  // them (copy_from). Parameters and the timeline's objects keep their own
  // way of taking a snapshot's children back.
  virtual void restore_from(const EditObjectC* other);
  // The contents with the other's children shared rather than copied.
  // Objects without children copy as copy_from does.
  virtual void share_from(const EditObjectC* other) { copy_from(other); }
  virtual EditObjectC* clone() const;
  virtual EditObjectC* clone_for_undo() const;
  virtual const EditObjectC* get_undo_source() const { return m_pUndoSource; }
  // Stores the recorder and, when non-null, hands it a snapshot of this object.
  virtual void set_undo(UndoC* undo);
  virtual void set_undo_quiet(UndoC* undo) { m_pUndo = undo; }
  virtual UndoC* get_undo() const { return m_pUndo; }
  virtual uint32_t save(ChunkWriterC* writer) = 0;
  virtual uint32_t load(ChunkReaderC* reader) = 0;

  // True for an undo copy, which must not release children it shares.
  bool is_undo_copy() const { return m_pUndoSource != nullptr; }

 private:
  const EditObjectC* m_pUndoSource = nullptr;
  UndoC* m_pUndo = nullptr;
};
