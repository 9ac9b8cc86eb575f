/*
 * Checks that build_from_description turns each faulty description into one message giving the
 * JSON place of the fault (a path such as /layers/0/time/1) and its reason, and that the kalindro
 * build command prints such a message behind the description's file name, exits 1 and writes no
 * project. ERROR_CASES pairs each description text with the exact error expected, so any change to
 * a message's wording must change the table too. Each case builds into a fresh production, and
 * file names resolve against the test data folder.
 */
#include <gtest/gtest.h>

#include <string>

#include "tools/authoring_support.h"
#include "tools/run_binary.h"

namespace {

// A project with a folder, a picture and one sample effect whose parameters
// are `params`.
std::string with_params(const std::string& params) {
  // The params text is spliced in verbatim, so each case's params must themselves be well-formed
  // JSON. The "Pictures" folder and the picture inside it give the file-parameter cases both a
  // folder and a file to name.
  return R"({"files": [{"folder": "Pictures"}, {"file": "png/basn2c08.png", "parent": "Pictures"}],
             "layers": [{"effects": [{"class": "Sample", "params": )" +
         params + "}]}]}";
}

// The builder quotes the full path it tried to read, so the expected text joins the same test data
// folder.
std::string data_path(const char* name) { return (test_data_dir() / name).string(); }

// The place every with_params case reports from: the parameters of the only effect on the only
// layer.
const std::string P = "/layers/0/effects/0/params";

// The cases run through the top-level shape, the composition and its markers, device drivers, the
// file list and its importers and settings, layers and their time segments, effect classes and
// groups, each kind of parameter, and animation keys. One case shows how times resolve: at 60
// beats a minute, marker "1:02.5" lands at tick 64000, 1024 ticks a second. Another shows that a
// short importer name shared by two classes is refused until a full name or a class id is given.
struct ErrorCaseC {
  // The description text exactly as it is handed to build_text.
  std::string m_sDescription;
  // The whole message build_text must answer, place first, then the reason.
  std::string m_sError;
};

// Every fault the builder reports, with its place and text.
const ErrorCaseC ERROR_CASES[] = {
    // Shapes at the top and in the composition.
    {"[]", "/: expected an object"},
    {R"({"layer": []})", "/layer: unknown key (expected one of: music, devices, composition, files, layers)"},
    {R"({"music": 5})", "/music: expected a text"},
    {R"({"composition": {"name": ")" + std::string(256, 'x') + R"("}})",
     "/composition/name: text of 256 bytes; the project keeps at most 255"},
    {R"({"composition": {"width": 0}})", "/composition/width: must be a positive whole number"},
    {R"({"composition": {"beats_per_minute": 12.5}})", "/composition/beats_per_minute: expected a whole number"},
    {R"({"composition": {"length": -5}})", "/composition/length: the length must be a positive number of ticks"},
    {R"({"composition": {"background": [0, 0, 0]}})", "/composition/background: expected 4 numbers [r, g, b, a]"},
    {R"({"composition": {"markers": [{"time": 5, "name": "a"}, {"time": 5, "name": "b"}]}})",
     "/composition/markers/1/time: two markers at tick 5"},
    {R"({"composition": {"markers": [{"time": 1.5, "name": "a"}]}})",
     "/composition/markers/0/time: expected a marker's own time: ticks (a whole number) or seconds (such as "
     "\"48.5s\" or \"1:05.250\")"},
    {R"({"composition": {"markers": [{"time": "a", "name": "a"}, {"time": "a+1s", "name": "b"}]}})",
     "/composition/markers/0/time: \"a\": a marker's own time: ticks (a whole number) or seconds (such as "
     "\"48.5s\" or \"1:05.250\")"},
    {R"({"composition": {"beats_per_minute": 60, "markers": [{"time": "1:02.5", "name": "a"}]},
         "layers": [{"time": ["a-1s", "b"]}]})",
     "/layers/0/time/1: \"b\" is neither a time (ticks such as 98304, seconds such as 48s or 48.5s, minutes and "
     "seconds such as 1:05 or 1:05.250) nor a marker of the composition (markers: \"a\" at 64000)"},
    {R"({"composition": {"markers": [{"time": 0, "name": "a"}]}, "layers": [{"time": ["a+x"]}]})",
     "/layers/0/time/0: \"x\" after marker \"a\" is no duration (ticks such as 4096, seconds such as 2s, minutes and "
     "seconds such as 0:02.5)"},
    // Device drivers.
    {R"({"devices": []})", "/devices: no graphics device driver: a project without one does not load"},
    {R"({"devices": ["Vulkan"]})",
     "/devices/0: unknown device driver class \"Vulkan\" (device driver classes: OpenGL Device Driver)"},
    // The file list.
    {R"({"files": [{"id": "x"}]})",
     "/files/0: an entry is one of {\"file\": PATH}, {\"folder\": NAME}, {\"scene\": {...}} or "
     "{\"scene_image\": SCENE}"},
    {R"({"files": [{"folder": "A"}, {"folder": "A"}]})",
     "/files/1/folder: \"A\" already names entry 0; give one of them an \"id\""},
    {R"({"files": [{"file": "png/nothere.png"}]})",
     "/files/0/file: cannot read \"" + data_path("png/nothere.png") + "\": no such file"},
    {R"({"files": [{"file": "ding.xyz"}]})",
     "/files/0/file: no importer class takes \".xyz\" files; name one with \"importer\""},
    {R"({"files": [{"file": "png/basn2c08.png", "importer": "PNG Image"}]})",
     "/files/0/importer: \"PNG Image\" names 2 importer classes: \"Importer for PNG images based on glPNG\" "
     "(0x12c4aa04:0xea423b31), \"Importer for PNG images\" (0x12c4aa04:0xea423b32); give one of these instead"},
    {R"({"files": [{"file": "png/basn2c08.png", "importer": "0x00000001:0x00000002"}]})",
     "/files/0/importer: no importer class has the id 0x00000001:0x00000002"},
    {R"({"files": [{"file": "LICENSE-ding.txt", "importer": "Importer for PNG images"}]})",
     "/files/0/file: the importer could not read \"" + data_path("LICENSE-ding.txt") + "\""},
    {R"({"files": [{"file": "png/basn2c08.png", "importer": "Importer for PNG images", "settings": {}}]})",
     "/files/0/settings: this importer takes no settings"},
    {R"({"files": [{"file": "png/basn2c08.png", "settings": {"mipmap": "trilinear"}}]})",
     "/files/0/settings/mipmap: unknown name \"trilinear\" (expected one of: none, box, pick, or a number)"},
    {R"({"files": [{"file": "png/basn2c08.png", "settings": {"stencil": [0, 0, 256]}}]})",
     "/files/0/settings/stencil/2: stored as a byte: 0 to 255"},
    {R"({"files": [{"folder": "A", "parent": "B"}]})", "/files/0/parent: no folder \"B\" in the file list"},
    {R"({"files": [{"file": "png/basn2c08.png"}, {"folder": "A", "parent": "png/basn2c08.png"}]})",
     "/files/1/parent: \"png/basn2c08.png\" is a file, not a folder"},
    {R"({"files": [{"file": "png/basn2c08.png", "flags": 1}]})",
     "/files/0/flags: bit 0 marks folders; a file entry cannot carry it"},
    // Layers and time segments.
    {R"({"layers": [{"flags": "0xZZ"}]})",
     "/layers/0/flags: expected flags: a whole number from 0 to 0xffffffff, or a text \"0x...\""},
    {R"({"layers": [{"time": [100, 50]}]})", "/layers/0/time/1: key times must not go back: 50 comes after 100"},
    {R"({"layers": [{"time": [0, 2147483648]}]})",
     "/layers/0/time/1: time 2147483648 is outside the tick range -2147483648 to 2147483647"},
    {R"({"layers": [{"time": {"offset": 5, "key": [0]}}]})",
     "/layers/0/time/key: unknown key (expected one of: offset, keys)"},
    // Effects, groups and parameters.
    {R"({"layers": [{"effects": [{"class": "Sampel"}]}]})",
     "/layers/0/effects/0/class: unknown effect class \"Sampel\" (effect classes: Sample, ASX Player, X-Image, RotoSphere, Scene Effect)"},
    {R"({"layers": [{"effects": [{"name": "x"}]}]})", "/layers/0/effects/0: missing \"class\""},
    {R"({"layers": [{"effects": [{"class": "Sample", "group_flags": {"Effect": 1}}]}]})",
     "/layers/0/effects/0/group_flags/Effect: effect class \"Sample\" has no group \"Effect\" (groups: Transform, "
     "Attributes)"},
    {with_params(R"({"Transfrom": {}})"),
     P + "/Transfrom: effect class \"Sample\" has no group \"Transfrom\" (groups: Transform, Attributes)"},
    {with_params(R"({"Transform": {"Positon": [0, 0]}})"),
     P + "/Transform/Positon: group \"Transform\" has no parameter \"Positon\" (parameters: Position, Angle, Pivot)"},
    {with_params(R"({"Transform": {"Position": [0, 0, 0]}})"), P + "/Transform/Position: expected 2 numbers [x, y]"},
    {with_params(R"({"Transform": {"Pivot": ["a", 0, 0]}})"), P + "/Transform/Pivot/0: expected a number"},
    {with_params(R"({"Attributes": {"Color": "red"}})"), P + "/Attributes/Color: expected 4 numbers [r, g, b, a]"},
    {with_params(R"({"Attributes": {"Mode": 1.5}})"), P + "/Attributes/Mode: expected a whole number"},
    {with_params(R"({"Attributes": {"Mode": 5}})"),
     P + "/Attributes/Mode: value 5 is outside the parameter's range 0 to 2"},
    {with_params(R"({"Attributes": {"Mode": "Circles"}})"),
     P + "/Attributes/Mode: no label \"Circles\" (labels: Fill, Lines, Points)"},
    {with_params(R"({"Attributes": {"Color": [1.5, 0, 0, 1]}})"),
     P + "/Attributes/Color: value [1.5,0.0,0.0,1.0] is outside the parameter's range [0.0,0.0,0.0,0.0] to "
         "[1.0,1.0,1.0,1.0]"},
    {with_params(R"({"Transform": {"Angle": {"min": 0, "max": 10, "value": 20}}})"),
     P + "/Transform/Angle/value: value 20.0 is outside the parameter's range 0.0 to 10.0"},
    {with_params(R"({"Transform": {"Angle": {"min": 0}}})"), P + "/Transform/Angle: give both \"min\" and \"max\""},
    {with_params(R"({"Transform": {"Angle": {"spare": 0}}})"),
     P + "/Transform/Angle/spare: the spare value is at least 1"},
    {with_params(R"({"Attributes": {"Mode": {"labels": [[1, "a"], [1, "b"]]}}})"),
     P + "/Attributes/Mode/labels/1/0: label value 1 is given twice"},
    {with_params(R"({"Attributes": {"Caption": 5}})"), P + "/Attributes/Caption: expected a text"},
    {with_params(R"({"Attributes": {"Caption": {"keys": []}}})"),
     P + "/Attributes/Caption/keys: unknown key (expected one of: value, flags, spare)"},
    {with_params(R"({"Attributes": {"Image": "nothere.png"}})"),
     P + "/Attributes/Image: no file \"nothere.png\" in the file list"},
    {with_params(R"({"Attributes": {"Image": "Pictures"}})"),
     P + "/Attributes/Image: \"Pictures\" is a folder, not a file"},
    {with_params(R"({"Attributes": {"Image": {"class_filter": "0x12c4aa06:0xea423b32", "value": "png/basn2c08.png"}}})"),
     P + "/Attributes/Image/value: the parameter does not take this file (it takes family 0x02000001 and class "
         "0x12c4aa06:0xea423b32)"},
    {with_params(R"({"Attributes": {"Image": {"keys": [{"time": 0, "value": 7}]}}})"),
     P + "/Attributes/Image/keys/0/value: expected a text"},
    // Keys.
    {with_params(R"({"Transform": {"Angle": {"keys": [{"time": 5, "value": 1}, {"time": 5, "value": 2}]}}})"),
     P + "/Transform/Angle/keys/1/time: two keys at tick 5"},
    {with_params(R"({"Transform": {"Angle": {"keys": [{"time": 10, "value": 1}, {"time": 5, "value": 2}]}}})"),
     P + "/Transform/Angle/keys/1/time: keys must be in time order: 5 comes after 10"},
    {with_params(R"({"Transform": {"Angle": {"keys": [{"value": 1}]}}})"),
     P + "/Transform/Angle/keys/0: missing \"time\""},
    {with_params(R"({"Transform": {"Angle": {"keys": [{"time": true, "value": 1}]}}})"),
     P + "/Transform/Angle/keys/0/time: expected a time: ticks (a whole number) or a text such as \"48.5s\", "
                                     "\"1:05.250\", \"intro\" or \"intro+4s\""},
    {with_params(R"({"Transform": {"Angle": {"keys": [5]}}})"),
     P + "/Transform/Angle/keys/0: expected a key object {\"time\": ..., \"value\": ...}"},
    {with_params(R"({"Transform": {"Position": {"keys": [{"time": 0, "value": 1}]}}})"),
     P + "/Transform/Position/keys/0/value: expected 2 numbers [x, y]"},
    {with_params(R"({"Transform": {"Angle": {"keys": [{"time": 0, "value": 1, "interpolation": "cubic"}]}}})"),
     P + "/Transform/Angle/keys/0/interpolation: expected \"linear\", \"smooth\" or \"hold\" (other key flags go in "
         "\"flags\")"},
    {with_params(
         R"({"Transform": {"Angle": {"keys": [{"time": 0, "value": 1, "interpolation": "hold", "flags": 8}]}}})"),
     P + "/Transform/Angle/keys/0: give either \"interpolation\" or \"flags\""},
    {with_params(R"({"Transform": {"Angle": {"keys": [{"time": 0, "tenson": 1}]}}})"),
     P + "/Transform/Angle/keys/0/tenson: unknown key (expected one of: time, value, interpolation, flags, tension, "
         "continuity, bias, ease_in, ease_out)"},
    {with_params(R"({"Transform": {"Angle": {"before": "bounce"}}})"),
     P + "/Transform/Angle/before: unknown name \"bounce\" (expected one of: hold, loop, cycle, or a number)"},
    {with_params(R"({"Transform": {"Angle": {"after": 300}}})"),
     P + "/Transform/Angle/after: a mode is stored in one byte: 0 to 255"},
    {with_params(R"({"Transform": {"Angle": {"flags": "0x80", "keys": [{"time": 0, "value": 1}]}}})"),
     P + "/Transform/Angle/keys: this parameter cannot be animated"},
};

// Every case goes through the library call rather than the program, so the messages carry no
// file-name prefix.
TEST(BuildErrors, EveryFaultIsNamedWithItsPlace) {
  ClassRegistryC registry;
  // The sample classes provide "Sample" and its groups Transform and Attributes, and the built-in
  // classes provide the image importers that the error texts list.
  register_authoring_classes(registry);
  for (const ErrorCaseC& c : ERROR_CASES) {
    // Puts the failing description next to any mismatch.
    SCOPED_TRACE(c.m_sDescription);
    // A fresh production for each case keeps what an earlier case built halfway from changing how
    // the next one is checked.
    ProductionC production(&registry);
    // Every case text is well-formed JSON, so each message comes from the builder's own checks
    // rather than from the parse.
    EXPECT_EQ(build_text(c.m_sDescription, production), c.m_sError);
  }
}

// The program prints the description's file name before the place, exits 1
// and writes no project.
TEST(BuildErrors, TheProgramReportsTheFaultAndWritesNothing) {
  TempDirC dir;
  // A negative width trips the same check as the width of 0 in the table.
  const std::string text = R"({"composition": {"width": -1}})";
  // The description goes into the temporary folder, and the program runs there, so "bad.json" and
  // "bad.dmo" are relative to it.
  dir.write("bad.json", std::vector<uint8_t>(text.begin(), text.end()));
  const RunResultC r = run_binary(KALINDRO_BIN_DIR "/kalindro", {"build", "bad.json", "-o", "bad.dmo"},
                                  dir.path().string());
  EXPECT_EQ(r.m_i32ExitCode, 1);
  // The exact output: the command's prefix, the file name as given on the command line, then the
  // place and reason, ending in a newline.
  EXPECT_EQ(r.m_sOutput, "kalindro build: bad.json: /composition/width: must be a positive whole number\n");
  // A failed build must leave no project file behind, not even a partial one.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "bad.dmo"));
}

}  // namespace
