/*
 * Shared vocabulary for reading and writing the project description as JSON. JsonPlaceC pairs a
 * JSON value with its JSON-pointer path and an optional song clock. Each accessor checks shape and
 * range and throws DescriptionErrorC carrying that path, and member and item extend the path so
 * nested errors point at the exact spot. Writer helpers turn floats, flags and named numbers into
 * JSON and lay the tree out at a 100-column width. Class references are resolved among one role's
 * registry descriptors by id text, then trimmed name, then description. class_reference picks the
 * form that resolve_class maps back to the same id.
 */
#include "authoring/description_format.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "authoring/song_time.h"
#include "image/texture_pipeline.h"
#include "param/anim_key.h"
#include "param/anim_track.h"
#include "param/param_group.h"
#include "param/parameter.h"
#include "plugin/class_desc.h"
#include "plugin/class_registry.h"

// Escapes one key character at a time, so "a/b~c" becomes "a~1b~0c" and an escaped "~" is never
// escaped again.
std::string pointer_key(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

// ---- places ---------------------------------------------------------------

void JsonPlaceC::fail(const std::string& message) const { throw DescriptionErrorC(m_sPath, message); }

// Keys are checked in written order, so the first unknown key is the one reported, with its own
// path and the allowed list.
void JsonPlaceC::expect_object(const std::vector<const char*>& allowed) const {
  if (!m_pValue->is_object()) fail("expected an object");
  for (const auto& [key, value] : m_pValue->items()) {
    if (key == "comment") continue;
    // The key is bound to a named reference because a structured binding cannot be captured by a
    // lambda before C++20.
    const bool known = std::any_of(allowed.begin(), allowed.end(), [&name = key](const char* a) { return name == a; });
    if (known) continue;
    std::string list;
    for (const char* a : allowed) list += std::string(list.empty() ? "" : ", ") + a;
    throw DescriptionErrorC(m_sPath + "/" + pointer_key(key), "unknown key (expected one of: " + list + ")");
  }
}

// Gives false on non-objects instead of throwing, so callers can probe a value that may also be an
// array or a text.
bool JsonPlaceC::has(const char* key) const { return m_pValue->is_object() && m_pValue->contains(key); }

// fail never returns, so the iterator is dereferenced only when the key exists.
JsonPlaceC JsonPlaceC::member(const char* key) const {
  if (!m_pValue->is_object()) fail("expected an object");
  const auto it = m_pValue->find(key);
  if (it == m_pValue->end()) fail(std::string("missing \"") + key + "\"");
  return JsonPlaceC(*it, m_sPath + "/" + pointer_key(key), m_pClock);
}

size_t JsonPlaceC::expect_array() const {
  if (!m_pValue->is_array()) fail("expected an array");
  return m_pValue->size();
}

// Callers keep `index` below the size expect_array returned, because operator[] on a const JSON
// value does no checking.
JsonPlaceC JsonPlaceC::item(size_t index) const {
  return JsonPlaceC((*m_pValue)[index], m_sPath + "/" + std::to_string(index), m_pClock);
}

// Unsigned is tested first because large unsigned values do not fit int64. For example, 3000000000
// reaches the range message, while 1.5 gets "expected a whole number".
int32_t JsonPlaceC::as_int32() const {
  const JsonT& v = *m_pValue;
  if (v.is_number_unsigned()) {
    if (v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return v.get<int32_t>();
  } else if (v.is_number_integer()) {
    const int64_t n = v.get<int64_t>();
    if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max())
      return static_cast<int32_t>(n);
  } else {
    fail("expected a whole number");
  }
  // Reached only for whole numbers outside the int32 range.
  fail("expected a whole number from -2147483648 to 2147483647");
}

int32_t JsonPlaceC::as_time() const {
  const JsonT& v = *m_pValue;
  // Texts are accepted only where a clock is attached; without one a text falls through to the
  // ticks-only message. to_ticks reports success with an empty problem text.
  if (v.is_string() && m_pClock) {
    int32_t ticks = 0;
    const std::string problem = m_pClock->to_ticks(v.get<std::string>(), ticks);
    if (!problem.empty()) fail(problem);
    return ticks;
  }
  if (!v.is_number_integer())
    fail(m_pClock ? "expected a time: ticks (a whole number) or a text such as \"48.5s\", \"1:05.250\", \"intro\" or "
                    "\"intro+4s\""
                  : "expected a time in ticks (a whole number)");
  // The same int32 range test as as_int32, repeated here so the message names ticks.
  const bool fits = v.is_number_unsigned()
                        ? v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
                        : v.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                              v.get<int64_t>() <= std::numeric_limits<int32_t>::max();
  if (!fits) fail("time " + v.dump() + " is outside the tick range -2147483648 to 2147483647");
  return v.get<int32_t>();
}

uint32_t JsonPlaceC::as_flags() const {
  const JsonT& v = *m_pValue;
  const char* shape = "expected flags: a whole number from 0 to 0xffffffff, or a text \"0x...\"";
  if (v.is_number_integer()) {
    // Negative integers fall through to the failure below.
    if (v.is_number_unsigned() || v.get<int64_t>() >= 0) {
      const uint64_t n = v.get<uint64_t>();
      if (n <= std::numeric_limits<uint32_t>::max()) return static_cast<uint32_t>(n);
    }
    fail(shape);
  }
  if (!v.is_string()) fail(shape);
  const std::string& text = v.get_ref<const std::string&>();
  // Two to ten characters after the "0x" check means one to eight hex digits, so the value below
  // cannot overflow 32 bits.
  if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) fail(shape);
  uint32_t n = 0;
  for (size_t i = 2; i < text.size(); ++i) {
    const char c = text[i];
    if (!std::isxdigit(static_cast<unsigned char>(c))) fail(shape);
    // Builds the value digit by digit; "0xFF" gives 15*16+15 = 255.
    n = n * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                   : std::tolower(c) - 'a' + 10);
  }
  return n;
}

float JsonPlaceC::as_float() const {
  const JsonT& v = *m_pValue;
  // JSON numbers are read as double and narrowed to float.
  if (v.is_number()) return static_cast<float>(v.get<double>());
  if (v.is_string()) {
    const std::string& text = v.get_ref<const std::string&>();
    // These three texts are the forms float_to_json writes for values JSON numbers cannot hold.
    if (text == "nan") return std::numeric_limits<float>::quiet_NaN();
    if (text == "inf") return std::numeric_limits<float>::infinity();
    if (text == "-inf") return -std::numeric_limits<float>::infinity();
  }
  fail("expected a number");
}

std::string JsonPlaceC::as_text() const {
  if (!m_pValue->is_string()) fail("expected a text");
  return m_pValue->get<std::string>();
}

std::string JsonPlaceC::as_text(size_t limit) const {
  std::string text = as_text();
  // Counts bytes, not characters: with limit 255, a 300-byte text fails.
  if (text.size() > limit)
    fail("text of " + std::to_string(text.size()) + " bytes; the project keeps at most " + std::to_string(limit));
  return text;
}

// ---- numbers ----------------------------------------------------------------

JsonT float_to_json(float value) {
  // JSON has no NaN or infinity numbers, so these become texts that as_float reads back.
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char text[40];
  // Tries 1 to 9 significant digits and keeps the first that reads back bit-for-bit. Nine always
  // suffice for a float. For example, 0.1f prints "0.1" at one digit, and that converts back to
  // the same float.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    const double parsed = std::strtod(text, nullptr);
    const float back = static_cast<float>(parsed);
    // memcmp compares bits, so -0.0 and 0.0 are told apart. The parsed double is returned so the
    // dump shows the short decimal.
    if (std::memcmp(&back, &value, sizeof value) == 0) return parsed;
  }
  return static_cast<double>(value);
}

JsonT flags_to_json(uint32_t value) {
  char text[16];
  // Always ten characters, which as_flags accepts: 5 becomes "0x00000005".
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

// ---- text ------------------------------------------------------------------

namespace {

constexpr size_t LINE_WIDTH = 100;

// Compact single-line rendering. Scalars use dump, and keys go through dump so they are quoted and
// escaped.
std::string one_line(const JsonT& j) {
  if (!j.is_structured()) return j.dump();
  std::string out = j.is_object() ? "{" : "[";
  bool first = true;
  for (const auto& [key, value] : j.items()) {
    if (!first) out += ", ";
    first = false;
    if (j.is_object()) out += JsonT(key).dump() + ": ";
    out += one_line(value);
  }
  return out + (j.is_object() ? "}" : "]");
}

// `used` is what the line holds before the value.
void format_value(const JsonT& j, size_t indent, size_t used, std::string& out) {
  const std::string line = one_line(j);
  // Scalars and empty containers are written inline even past the width. A container breaks only
  // when its one-line form would not fit after `used` characters.
  if (!j.is_structured() || j.empty() || used + line.size() <= LINE_WIDTH) {
    out += line;
    return;
  }
  out += j.is_object() ? "{\n" : "[\n";
  // Children sit two spaces deeper than their container's closing bracket.
  const std::string pad(indent + 2, ' ');
  size_t left = j.size();
  for (const auto& [key, value] : j.items()) {
    out += pad;
    std::string prefix = j.is_object() ? JsonT(key).dump() + ": " : "";
    out += prefix;
    // The child's fit test counts the indentation and key prefix already on its line. With pad 4
    // and prefix "\"params\": " (10 characters), a 90-character one-line form gives 104 and
    // breaks.
    format_value(value, indent + 2, pad.size() + prefix.size(), out);
    // The last child gets no comma.
    out += --left > 0 ? ",\n" : "\n";
  }
  out += std::string(indent, ' ') + (j.is_object() ? "}" : "]");
}

}  // namespace

std::string format_description(const JsonT& description) {
  std::string out;
  format_value(description, 0, 0, out);
  // The text ends with a newline.
  return out + "\n";
}

// ---- names ----------------------------------------------------------------

const std::vector<NamedValueC> RANGE_MODE_NAMES = {
    {"hold", RANGE_HOLD}, {"loop", RANGE_LOOP}, {"cycle", RANGE_CYCLE}};
// named_value_to_json returns the first entry whose number matches, so entry order decides the
// written name when two share a value.
const std::vector<NamedValueC> INTERPOLATION_NAMES = {
    {"linear", KEY_LINEAR}, {"smooth", KEY_SMOOTH}, {"hold", KEY_HOLD}};
const std::vector<NamedValueC> MIPMAP_NAMES = {{"none", MIPMAP_NONE}, {"box", MIPMAP_BOX}, {"pick", MIPMAP_PICK}};
const std::vector<NamedValueC> TRANSPARENCY_NAMES = {
    {"function", TRANSPARENCY_FUNCTION}, {"alpha", TRANSPARENCY_ALPHA}, {"solid", TRANSPARENCY_SOLID},
    {"stencil", TRANSPARENCY_STENCIL},   {"blend1", 1},                 {"blend2", 2},
    {"blend3", 3},                       {"blend4", 4},                 {"blend5", 5},
    {"blend6", 6},                       {"blend7", 7},                 {"blend8", TRANSPARENCY_BLEND8}};
const std::vector<NamedValueC> ORIENTATION_NAMES = {{"file-order", ORIENTATION_FILE_ORDER},
                                                   {"bottom-up", ORIENTATION_BOTTOM_UP}};

// Numbers without a name are written bare. For example, 42 absent from MIPMAP_NAMES gives 42,
// which named_value_from_json accepts back.
JsonT named_value_to_json(const std::vector<NamedValueC>& names, int32_t value) {
  for (const NamedValueC& n : names)
    if (n.m_i32Value == value) return n.m_sName;
  return value;
}

int32_t named_value_from_json(const std::vector<NamedValueC>& names, const JsonPlaceC& place) {
  // Names match exactly, with case counted; an unknown name fails with the full list.
  if (place.get().is_string()) {
    const std::string text = place.as_text();
    for (const NamedValueC& n : names)
      if (text == n.m_sName) return n.m_i32Value;
    std::string list;
    for (const NamedValueC& n : names) list += std::string(list.empty() ? "" : ", ") + n.m_sName;
    place.fail("unknown name \"" + text + "\" (expected one of: " + list + ", or a number)");
  }
  // Any int32 passes here, whether or not the table names it; fractional numbers fail.
  if (!place.get().is_number_integer()) place.fail("expected a name or a whole number");
  return place.as_int32();
}

// ---- classes ----------------------------------------------------------------

namespace {

int kind_of(ClassRoleE role) {
  switch (role) {
    case ClassRoleE::EFFECT: return PluginClass::CLASS_KIND_EFFECT;
    case ClassRoleE::IMPORTER: return PluginClass::CLASS_KIND_IMPORTER;
    case ClassRoleE::DEVICE_DRIVER: return PluginClass::CLASS_KIND_DEVICE_DRIVER;
  }
  // Reached only for a value outside the enumerators.
  return 0;
}

const char* role_word(ClassRoleE role) {
  switch (role) {
    case ClassRoleE::EFFECT: return "effect";
    case ClassRoleE::IMPORTER: return "importer";
    case ClassRoleE::DEVICE_DRIVER: return "device driver";
  }
  return "";
}

std::string trimmed(const char* text) {
  // A null text becomes empty, and only trailing spaces are dropped.
  std::string s = text ? text : "";
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Descriptors of `role`, one per class id (the first registered wins, as in
// lookups).
std::vector<const PluginClass::ClassDescC*> classes_of(const ClassRegistryC& registry, ClassRoleE role) {
  std::vector<const PluginClass::ClassDescC*> out;
  for (int i = 0; i < registry.get_descriptor_count(); ++i) {
    const PluginClass::ClassDescC* d = registry.get_descriptor(i);
    // Null descriptors and other kinds are skipped. For a repeated class id only the first
    // descriptor is kept, so later ones are invisible to every lookup here.
    if (!d || d->get_kind() != kind_of(role)) continue;
    const ClassKeyC id = d->get_class_id();
    if (std::none_of(out.begin(), out.end(), [&](const auto* o) { return o->get_class_id() == id; })) out.push_back(d);
  }
  return out;
}

bool parse_class_id(const std::string& text, ClassKeyC& id) {
  unsigned a = 0, b = 0;
  int used = 0;
  // %n records how many characters were consumed, and it does not count toward the return value.
  // Requiring it to equal the length rejects trailing text: "0x1:0x2" parses, "0x1:0x2 x" does
  // not.
  if (std::sscanf(text.c_str(), "0x%x:0x%x%n", &a, &b, &used) != 2 || used != static_cast<int>(text.size()))
    return false;
  id = ClassKeyC(a, b);
  return true;
}

template <typename GetT>
std::vector<const PluginClass::ClassDescC*> matching(const std::vector<const PluginClass::ClassDescC*>& classes,
                                                     const std::string& text, GetT get) {
  std::vector<const PluginClass::ClassDescC*> out;
  // Collects every descriptor whose name or description, as `get` yields it, equals the text; the
  // count tells unique from ambiguous.
  for (const auto* d : classes)
    if (get(d) == text) out.push_back(d);
  return out;
}

std::string by_name(const PluginClass::ClassDescC* d) { return trimmed(d->get_name()); }
std::string by_description(const PluginClass::ClassDescC* d) {
  return d->get_description() ? d->get_description() : "";
}

}  // namespace

std::string class_id_text(const ClassKeyC& id) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%08x:0x%08x", id.m_ui32IdA, id.m_ui32IdB);
  return text;
}

ClassKeyC resolve_class(const ClassRegistryC& registry, ClassRoleE role, const JsonPlaceC& place) {
  const std::string text = place.as_text();
  const auto classes = classes_of(registry, role);
  ClassKeyC id;
  // Text in id form is never tried as a name. It must be the id of a class of this role.
  if (parse_class_id(text, id)) {
    for (const auto* d : classes)
      if (d->get_class_id() == id) return id;
    place.fail(std::string("no ") + role_word(role) + " class has the id " + text);
  }
  // Names are tried first: a unique name match wins even if descriptions also match. Descriptions
  // are tried only when no name matches. Ambiguity at either stage fails, listing each candidate's
  // description and id.
  for (auto get : {by_name, by_description}) {
    const auto found = matching(classes, text, get);
    if (found.size() == 1) return found[0]->get_class_id();
    if (found.size() > 1) {
      std::string list;
      for (const auto* d : found)
        list += std::string(list.empty() ? "" : ", ") + "\"" + by_description(d) + "\" (" +
                class_id_text(d->get_class_id()) + ")";
      place.fail("\"" + text + "\" names " + std::to_string(found.size()) + " " + role_word(role) +
                 " classes: " + list + "; give one of these instead");
    }
  }
  // Nothing matched; the error lists this role's class names, or "none".
  std::string list;
  for (const auto* d : classes) list += std::string(list.empty() ? "" : ", ") + by_name(d);
  place.fail(std::string("unknown ") + role_word(role) + " class \"" + text + "\" (" + role_word(role) +
             " classes: " + (list.empty() ? "none" : list) + ")");
}

std::string class_reference(const ClassRegistryC& registry, ClassRoleE role, const ClassKeyC& id) {
  const auto classes = classes_of(registry, role);
  const auto it = std::find_if(classes.begin(), classes.end(), [&](const auto* d) { return d->get_class_id() == id; });
  // An id outside this role's classes is written as id text, which resolve_class will then reject.
  if (it == classes.end()) return class_id_text(id);
  // Resolution tries names before descriptions, so a description serves
  // only when no class bears it as a name.
  ClassKeyC unused;
  const std::string name = by_name(*it);
  // The name serves only if it is unique among names and does not itself parse as an id text,
  // which resolve_class would read as an id.
  if (!name.empty() && matching(classes, name, by_name).size() == 1 && !parse_class_id(name, unused)) return name;
  const std::string description = by_description(*it);
  // The description must be no class's name, since names are tried first, and must be unique among
  // descriptions.
  if (!description.empty() && matching(classes, description, by_name).empty() &&
      matching(classes, description, by_description).size() == 1 && !parse_class_id(description, unused))
    return description;
  return class_id_text(id);
}

ClassKeyC importer_for_extension(const ClassRegistryC& registry, const std::string& extension) {
  std::string wanted = extension;
  // Both sides are lowercased, so "PNG" matches a listed "png". Empty extensions never match, so
  // an empty `extension` yields the null id.
  std::transform(wanted.begin(), wanted.end(), wanted.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto* d : classes_of(registry, ClassRoleE::IMPORTER)) {
    for (int i = 0; i < d->get_extension_count(); ++i) {
      std::string e = d->get_extension(i) ? d->get_extension(i) : "";
      std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return std::tolower(c); });
      if (!e.empty() && e == wanted) return d->get_class_id();
    }
  }
  return ClassKeyC();
}

std::string param_key(const ParamGroupC& group, int index) {
  const ParameterC* param = group.get_param(index);
  if (!param) return {};
  int occurrence = 1;
  // Counts earlier parameters with the same name, skipping null ones. Three "Section" parameters
  // at indexes 2, 5 and 7 get "Section", "Section#2" and "Section#3".
  for (int i = 0; i < index; ++i) {
    const ParameterC* earlier = group.get_param(i);
    if (earlier && std::strcmp(earlier->get_name(), param->get_name()) == 0) ++occurrence;
  }
  return occurrence == 1 ? param->get_name() : std::string(param->get_name()) + "#" + std::to_string(occurrence);
}
