#pragma once
// How saved references to imported files get their numbers.
//
// A file parameter or file key stores the index of its file in the project's
// file list (-1: no file). Loading registers that index with the reader's
// file patches; saving needs the reverse lookup, which a handle cannot answer
// by itself. The lookup travels with the writer: a writer that also derives
// from FileIndexMapC answers the index of every handle for the save it is
// used for, and the project saver supplies one (FileIndexWriterC below, with
// an ImportListIndexMapC over the list it writes). Saving through any other
// writer writes every file as -1, which loads back as "no file".
#include <cstdint>

class ChunkWriterC;
class FileHandleC;
class ImportListC;

class FileIndexMapC {
 public:
  virtual ~FileIndexMapC() = default;
  // Index of `file` in the saved file list; -1 when it is not listed.
  virtual int32_t get_file_index(const FileHandleC* file) const = 0;
};

// The index `writer` gives `file`: -1 for a null file, and for every file
// when the writer carries no map.
int32_t find_file_index(ChunkWriterC* writer, const FileHandleC* file);

// Any writer plus the map of the save in progress.
// Example: FileIndexWriterC<FileChunkWriterC> w; w.set_file_index_map(&map);
template <typename WriterT>
class FileIndexWriterC : public WriterT, public FileIndexMapC {
 public:
  // Not owned; must outlive the save. Null answers -1 for every file.
  void set_file_index_map(const FileIndexMapC* map) { m_pMap = map; }
  const FileIndexMapC* get_file_index_map() const { return m_pMap; }
  int32_t get_file_index(const FileHandleC* file) const override {
    return m_pMap ? m_pMap->get_file_index(file) : -1;
  }

 private:
  const FileIndexMapC* m_pMap = nullptr;
};

// Position of a handle in a file list, which is its entry index in the
// project file. A linear search per lookup: saving is rare and lists short.
class ImportListIndexMapC : public FileIndexMapC {
 public:
  // The list is not owned and must outlive the map.
  explicit ImportListIndexMapC(const ImportListC* list) : m_pList(list) {}
  int32_t get_file_index(const FileHandleC* file) const override;

 private:
  const ImportListC* m_pList;
};
