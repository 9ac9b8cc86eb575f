#pragma once
// The project description: the readable JSON form of a whole project that
// `kalindro build` turns into a project file and `kalindro dump --json`
// writes from one. This header holds what its reader and writer share: the
// JSON type, places in the description for error texts, numbers, flags, the
// names of modes and options, and references to classes of the registry.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "plugin/class_key.h"

class ClassRegistryC;
class SongClockC;

// Objects keep their keys in the order written, so a dump reads top-down.
using JsonT = nlohmann::ordered_json;

// A fault of the description at a place given as a JSON pointer
// ("/layers/0/effects/2/params/Transform/Position").
class DescriptionErrorC : public std::runtime_error {
 public:
  DescriptionErrorC(const std::string& path, const std::string& message)
      : std::runtime_error((path.empty() ? std::string("/") : path) + ": " + message), m_sPath(path),
        m_sMessage(message) {}
  const std::string& get_path() const { return m_sPath; }
  const std::string& get_message() const { return m_sMessage; }

 private:
  std::string m_sPath;
  std::string m_sMessage;
};

// "~" -> "~0", "/" -> "~1", as JSON pointers escape a key.
std::string pointer_key(const std::string& key);

class ParamGroupC;
// The key of parameter `index` of `group` in a description: its name, or,
// for the second and later parameters sharing one name (the sections of the
// motion-trail group), "NAME#2", "NAME#3", ... in group order.
std::string param_key(const ParamGroupC& group, int index);

// A value of the description with its place. Every check throws
// DescriptionErrorC naming the place. A place may carry the clock its times
// are read with; the places under it carry it too.
class JsonPlaceC {
 public:
  JsonPlaceC(const JsonT& value, std::string path, const SongClockC* clock = nullptr)
      : m_pValue(&value), m_sPath(std::move(path)), m_pClock(clock) {}
  // This place, its times read with `clock` (not owned; it must outlive the
  // places made from it).
  JsonPlaceC with_clock(const SongClockC* clock) const { return JsonPlaceC(*m_pValue, m_sPath, clock); }

  const JsonT& get() const { return *m_pValue; }
  const std::string& get_path() const { return m_sPath; }
  [[noreturn]] void fail(const std::string& message) const;

  // An object whose keys are all among `allowed` (plus "comment", which is
  // ignored everywhere such a list applies).
  void expect_object(const std::vector<const char*>& allowed) const;
  bool has(const char* key) const;
  // The member `key`, which must exist.
  JsonPlaceC member(const char* key) const;
  JsonPlaceC member(const std::string& key) const { return member(key.c_str()); }
  // An array; its size.
  size_t expect_array() const;
  JsonPlaceC item(size_t index) const;

  int32_t as_int32() const;
  // A tick count: a whole number in the int32 range, or, where the place
  // has a clock, a text in the command line's forms (song_time.h: "48.5s",
  // "1:05.250", a marker, "drop+4s").
  int32_t as_time() const;
  // A whole number, or a "0x..." text (flags are written that way).
  uint32_t as_flags() const;
  // Any number, or "nan", "inf", "-inf".
  float as_float() const;
  std::string as_text() const;
  // A text of at most `limit` bytes: the project cuts longer ones when saved.
  std::string as_text(size_t limit) const;

 private:
  const JsonT* m_pValue;
  std::string m_sPath;
  const SongClockC* m_pClock;
};

// The shortest decimal that reads back as exactly `value`; NaN and the
// infinities as the texts "nan", "inf" and "-inf".
JsonT float_to_json(float value);
// "0x" and eight hex digits.
JsonT flags_to_json(uint32_t value);

// The text of a description: two-space indentation, with every object or
// array that fits in the line written on one line.
std::string format_description(const JsonT& description);

// A word of the format and the number it stands for.
struct NamedValueC {
  const char* m_sName;
  int32_t m_i32Value;
};

// Track modes outside the key range: "hold", "loop", "cycle".
extern const std::vector<NamedValueC> RANGE_MODE_NAMES;
// Key interpolation flags: "linear", "smooth", "hold".
extern const std::vector<NamedValueC> INTERPOLATION_NAMES;
// Image import settings.
extern const std::vector<NamedValueC> MIPMAP_NAMES;
extern const std::vector<NamedValueC> TRANSPARENCY_NAMES;
extern const std::vector<NamedValueC> ORIENTATION_NAMES;

// The name of `value` in `names`, or a number when it has none.
JsonT named_value_to_json(const std::vector<NamedValueC>& names, int32_t value);
// A name of `names` or a whole number.
int32_t named_value_from_json(const std::vector<NamedValueC>& names, const JsonPlaceC& place);

// What a class reference must make.
enum class ClassRoleE { EFFECT, IMPORTER, DEVICE_DRIVER };

// "0x12c4aa04:0xea423b31"
std::string class_id_text(const ClassKeyC& id);

// A class reference of the description: a descriptor name (compared without
// trailing blanks), a descriptor description, or a class id text, among the
// classes of `role`. Throws at `place` for unknown and ambiguous names.
ClassKeyC resolve_class(const ClassRegistryC& registry, ClassRoleE role, const JsonPlaceC& place);
// The reference the writer uses for `id`: its name when that names only
// this class, else its description when that does, else the id text.
std::string class_reference(const ClassRegistryC& registry, ClassRoleE role, const ClassKeyC& id);
// The first importer class that lists `extension` (without dot, any case);
// the null id when none does.
ClassKeyC importer_for_extension(const ClassRegistryC& registry, const std::string& extension);
