/*
 * Builds copies of edit objects from create(). clone deep-copies through copy_from. clone_for_undo
 * first makes an undo copy, so its restore_from takes the share_from path.
 */
#include "plugin/edit_object.h"

EditObjectC* EditObjectC::create_undo_copy() const {
  EditObjectC* copy = create();
  copy->m_pUndoSource = this;
  return copy;
}

void EditObjectC::restore_from(const EditObjectC* other) {
  if (is_undo_copy()) {
    share_from(other);
  } else {
    copy_from(other);
  }
}

EditObjectC* EditObjectC::clone() const {
  EditObjectC* copy = create();
  copy->copy_from(this);
  return copy;
}

EditObjectC* EditObjectC::clone_for_undo() const {
  EditObjectC* copy = create_undo_copy();
  copy->restore_from(this);
  return copy;
}

void EditObjectC::set_undo(UndoC* undo) {
  m_pUndo = undo;
  if (undo) undo->add_snapshot(clone_for_undo());
}
