#pragma once
// Class descriptors: a class is known to the system only through one of
// these. Compiled-in descriptors are static objects; a module's descriptors
// belong to the module. None of the operations has a side effect except
// make_object.
#include "plugin/class_key.h"
#include "plugin/plugin_object.h"

namespace PluginClass {

constexpr int CLASS_KIND_EFFECT = 1;
constexpr int CLASS_KIND_IMPORTER = 2;
constexpr int CLASS_KIND_DEVICE_DRIVER = 3;
constexpr int CLASS_KIND_COMPOSITION_IMAGE = 4;
constexpr int CLASS_KIND_COMPOSITION = 5;

class ClassDescC {
 public:
  virtual ~ClassDescC() = default;
  // A new object of the class; the caller owns it and frees it with release().
  virtual PluginObjectC* make_object() const = 0;
  virtual int get_kind() const = 0;
  virtual ClassKeyC get_class_id() const = 0;
  virtual ClassFamilyIdC get_family_id() const = 0;
  virtual const char* get_name() const = 0;
  virtual const char* get_description() const = 0;
  virtual const char* get_author() const = 0;
  virtual const char* get_legal_notice() const = 0;
  virtual const char* get_web_address() const = 0;
  // "res://..." names a page among the module's resources, "int://..." one of the host.
  virtual const char* get_help_document() const = 0;
  // File-name extensions of an importer, without dot, lower case.
  virtual int get_extension_count() const = 0;
  virtual const char* get_extension(int index) const = 0;  // null out of range
  virtual int get_driver_requirement_count() const = 0;
  // Index 0 names the OpenGL device driver; any other index the null identifier.
  virtual const ClassKeyC& get_driver_requirement(int index) const = 0;
};

// Descriptor from a table of constant texts: what every class of this
// program uses. Classes differ only in the table and in make_object.
struct ClassInfoC {
  const char* m_sName;
  const char* m_sDescription;
  int m_i32Kind;
  ClassKeyC m_rClassId;
  uint32_t m_ui32Family;
  const char* m_sHelpDocument;
  const char* const* m_ppExtensions;  // null-terminated list, or null for none
  bool m_bNeedsOpenGL;                 // one driver requirement: the OpenGL device
  const char* m_sAuthor = "Kalindro developers";
  const char* m_sLegalNotice = "Free to use with Kalindro productions.";
  const char* m_sWebAddress = "https://kalindro.invalid/";
};

class TableClassDescC : public ClassDescC {
 public:
  explicit constexpr TableClassDescC(const ClassInfoC& info) : m_rInfo(info) {}

  int get_kind() const override { return m_rInfo.m_i32Kind; }
  ClassKeyC get_class_id() const override { return m_rInfo.m_rClassId; }
  ClassFamilyIdC get_family_id() const override { return ClassFamilyIdC(m_rInfo.m_ui32Family); }
  const char* get_name() const override { return m_rInfo.m_sName; }
  const char* get_description() const override { return m_rInfo.m_sDescription; }
  const char* get_author() const override { return m_rInfo.m_sAuthor; }
  const char* get_legal_notice() const override { return m_rInfo.m_sLegalNotice; }
  const char* get_web_address() const override { return m_rInfo.m_sWebAddress; }
  const char* get_help_document() const override { return m_rInfo.m_sHelpDocument; }
  int get_extension_count() const override;
  const char* get_extension(int index) const override;
  int get_driver_requirement_count() const override { return m_rInfo.m_bNeedsOpenGL ? 1 : 0; }
  const ClassKeyC& get_driver_requirement(int index) const override;

 private:
  const ClassInfoC& m_rInfo;
};

// Descriptor whose objects are default-constructed `ObjectT`.
template <typename ObjectT>
class SimpleClassDescC final : public TableClassDescC {
 public:
  using TableClassDescC::TableClassDescC;
  PluginObjectC* make_object() const override { return new ObjectT(); }
};

}  // namespace PluginClass
