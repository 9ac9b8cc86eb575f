/*
 * Presents a CompositionC as an importable file. The object owns one composition, created in the
 * constructor and released in the destructor, and nearly every importable call forwards to it.
 * Saving wraps the composition's own chunks in one SCENE_CHUNK, and loading hands that chunk back
 * to the composition through read_chunks. copy_from deep-copies the other scene's composition,
 * while share_from swaps in an undo clone of it. The free helpers find a scene's composition from
 * a file handle, compute its end label and gather the files its file parameters point at.
 */
#include "scene/scene_importable.h"

#include <cstdio>

#include "io/chunk_loop.h"
#include "io/chunk_reader.h"
#include "io/chunk_writer.h"
#include "io/status.h"
#include "param/anim_key.h"
#include "param/anim_track.h"
#include "param/file_param.h"
#include "param/param_walk.h"
#include "timeline/composition.h"
#include "timeline/composition_walk.h"

SceneImportableC::SceneImportableC() : m_pComposition(new CompositionC()) {}

SceneImportableC::~SceneImportableC() { m_pComposition->release(); }

void SceneImportableC::copy_from(const EditObjectC* other) {
  const auto* source = dynamic_cast<const SceneImportableC*>(other);
  // A null argument, another importable kind or this object itself does nothing.
  if (!source || source == this) return;
  m_pComposition->copy_from(source->m_pComposition);
}

void SceneImportableC::share_from(const EditObjectC* other) {
  const auto* source = dynamic_cast<const SceneImportableC*>(other);
  if (!source || source == this) return;
  // The clone shares the source's layers and, as an undo copy, never
  // releases them; releasing the clone is therefore always safe.
  auto* snapshot = static_cast<CompositionC*>(source->m_pComposition->clone_for_undo());
  // The snapshot is taken before the held composition is released, so the member is replaced
  // without ever pointing at freed memory.
  m_pComposition->release();
  m_pComposition = snapshot;
}

uint32_t SceneImportableC::save(ChunkWriterC* writer) {
  writer->begin_chunk(SCENE_CHUNK, 1);
  const uint32_t status = m_pComposition->save(writer);
  writer->end_chunk();
  // A failure from the composition wins; otherwise the writer's status after closing the chunk is
  // returned, so an error from end_chunk is still reported.
  return status != STATUS_OK ? status : writer->get_status();
}

uint32_t SceneImportableC::load(ChunkReaderC* reader) {
  // Only version 1 is listed, so the lambda ignores the version it receives.
  return read_chunks(reader, {{SCENE_CHUNK, {1}, [&](uint32_t) { return m_pComposition->load(reader); }}});
}

const char* SceneImportableC::get_file_name() const { return m_pComposition->get_name(); }

bool SceneImportableC::create_new(void*) {
  m_pComposition->set_name("Scene");
  return true;
}

void SceneImportableC::initialize(int reason, DeviceListC* devices, TimeBaseC* time_base) {
  m_pComposition->initialize_effects(reason, devices, time_base);
}

int SceneImportableC::get_reference_file_count() const {
  std::vector<FileHandleC*> files;
  // The list is rebuilt from the composition on every call, so this count matches
  // get_reference_file only while the composition is unchanged between the two calls.
  collect_reference_files(*m_pComposition, files);
  return static_cast<int>(files.size());
}

FileHandleC* SceneImportableC::get_reference_file(int index) const {
  std::vector<FileHandleC*> files;
  collect_reference_files(*m_pComposition, files);
  // For example, with three files, index 3 or -1 gives null.
  return index >= 0 && index < static_cast<int>(files.size()) ? files[static_cast<size_t>(index)] : nullptr;
}

const char* SceneImportableC::get_info() {
  char text[96];
  std::snprintf(text, sizeof text, "%d x %d, %d layers", m_pComposition->get_width(), m_pComposition->get_height(),
                m_pComposition->get_layer_count());
  // The text is kept in the member so the returned pointer stays valid until the next get_info
  // call or destruction.
  m_sInfo = text;
  return m_sInfo.c_str();
}

int SceneImportableC::get_duration(TimeBaseC*) { return m_pComposition->get_length(); }

float SceneImportableC::get_end_label(TimeBaseC*) { return scene_end_label(*m_pComposition); }

CompositionC* scene_composition_of(const FileHandleC* file) {
  const auto* scene = file ? dynamic_cast<const SceneImportableC*>(file->get_importable()) : nullptr;
  return scene ? scene->get_composition() : nullptr;
}

float scene_end_label(const CompositionC& composition) {
  // 64-bit product: a long scene times a large time value must not wrap.
  const int64_t product = static_cast<int64_t>(composition.get_length()) * composition.get_time_param_b();
  // For example, length 0x5000 (20480) times 2 is 40960, and 40960 / 256 gives 160.0. A product of
  // -300 gives -1, not -2.
  return static_cast<float>(product / 256);
}

void collect_reference_files(const CompositionC& composition, std::vector<FileHandleC*>& files) {
  for_each_effect(composition, [&](EffectC& effect) {
    for (auto [g, group] : param_groups_of(effect)) {
      for (auto [p, param] : params_of(*group)) {
        if (param->get_type() != PARAM_TYPE_FILE) continue;
        const AnimTrackC* track = param->get_track();
        // An animated parameter without a track falls through to the file at time 0.
        if ((param->get_flags() & PARAM_ANIMATED) && track) {
          for (int k = 0; k < track->get_key_count(); ++k) {
            const auto* key = dynamic_cast<const FileKeyC*>(track->get_key(k));
            if (key && key->get_file()) files.push_back(key->get_file());
          }
        } else if (FileHandleC* file = static_cast<const FileParamC*>(param)->get_file_at(0)) {
          files.push_back(file);
        }
      }
    }
  });
}

namespace PluginClass {
// Class descriptor that lets the plugin system create SceneImportableC objects from
// SCENE_IMPORTER_CLASS_INFO.
SimpleClassDescC<SceneImportableC> SCENE_IMPORTER_DESC{SCENE_IMPORTER_CLASS_INFO};
}  // namespace PluginClass
