/*
 * Defines the constant rows that the compiled-in classes' descriptors read their name,
 * description, kind, identifier, family, help page, extensions and OpenGL need from. Each row is a
 * ClassInfoC filled in field order, and the author, legal notice and web address keep the defaults
 * the struct gives them. A TableClassDescC holds a reference to its row rather than a copy. The
 * rows and the extension arrays it points into therefore have static storage, so they outlive
 * every descriptor.
 */
#include "plugin/builtin_class_info.h"

namespace PluginClass {

namespace {
// Each extension list ends with nullptr, and TableClassDescC::get_extension_count counts up to it;
// this list gives a count of 1.
const char* const ASX_EXTENSIONS[] = {"asx", nullptr};
const char* const JPG_EXTENSIONS[] = {"jpg", "jif", "jpeg", nullptr};
// "jpg" is also in JPG_EXTENSIONS, so two importers list that extension.
const char* const JPG_JP2_EXTENSIONS[] = {"jpg", "jp2", "jpc", "j2k", "j2c", "jpx", nullptr};
// Both PNG importer rows below point at this one list.
const char* const PNG_EXTENSIONS[] = {"png", nullptr};
}  // namespace

// The device driver row has no extensions and false in its last field, so its descriptor reports
// no driver requirement.
const ClassInfoC OPENGL_DEVICE_CLASS_INFO = {"OpenGL Device Driver",
                                             "OpenGL Device Driver",
                                             CLASS_KIND_DEVICE_DRIVER,
                                             OPENGL_DEVICE_CLASS_ID,
                                             FAMILY_DEVICE_DRIVER,
                                             "res://OpenGLDeviceHelp.html",
                                             nullptr,
                                             false};
// True in the last field makes get_driver_requirement_count return 1, with the OpenGL device
// identifier at index 0.
const ClassInfoC ASX_SCENE_IMPORTER_CLASS_INFO = {
    "ASX 3D Scene ",   "Importer for ASX 3D Scenes", CLASS_KIND_IMPORTER, ASX_SCENE_IMPORTER_CLASS_ID,
    FAMILY_SCENE_DATA, "res://asx_help.html",        ASX_EXTENSIONS,      true};
const ClassInfoC ASX_PLAYER_EFFECT_CLASS_INFO = {
    "ASX Player", "ASX Player", CLASS_KIND_EFFECT, ASX_PLAYER_EFFECT_CLASS_ID, FAMILY_EFFECT, "res://engine_help.html",
    nullptr,      true};
const ClassInfoC XIMAGE_EFFECT_CLASS_INFO = {
    "X-Image",     "X-Image effect",      CLASS_KIND_EFFECT, XIMAGE_EFFECT_CLASS_ID,
    FAMILY_EFFECT, "res://img_help.html", nullptr,           true};
const ClassInfoC JPG_IMPORTER_CLASS_INFO = {"JPG Image ",        "Importer for JPG images based on glJPG",
                                            CLASS_KIND_IMPORTER, JPG_IMPORTER_CLASS_ID,
                                            FAMILY_IMAGE_DATA,   "res://jpghelp.html",
                                            JPG_EXTENSIONS,      true};
const ClassInfoC JPG_JP2_IMPORTER_CLASS_INFO = {"JPG Image ",        "Importer for JPG and JPEG-2000 images",
                                                CLASS_KIND_IMPORTER, JPG_JP2_IMPORTER_CLASS_ID,
                                                FAMILY_IMAGE_DATA,   "res://jp2help.html",
                                                JPG_JP2_EXTENSIONS,  true};
const ClassInfoC GLPNG_IMPORTER_CLASS_INFO = {"PNG Image ",        "Importer for PNG images based on glPNG",
                                              CLASS_KIND_IMPORTER, GLPNG_IMPORTER_CLASS_ID,
                                              FAMILY_IMAGE_DATA,   "res://pnghelp.html",
                                              PNG_EXTENSIONS,      true};
const ClassInfoC PNG_IMPORTER_CLASS_INFO = {
    "PNG Image ",      "Importer for PNG images", CLASS_KIND_IMPORTER, PNG_IMPORTER_CLASS_ID,
    FAMILY_IMAGE_DATA, "res://png2help.html",     PNG_EXTENSIONS,      true};
const ClassInfoC ROTOSPHERE_EFFECT_CLASS_INFO = {
    "RotoSphere",  "RotoSphere effect",   CLASS_KIND_EFFECT, ROTOSPHERE_EFFECT_CLASS_ID,
    FAMILY_EFFECT, "res://rts_help.html", nullptr,           true};
const ClassInfoC SCENE_IMPORTER_CLASS_INFO = {
    "Scene", "Scene", CLASS_KIND_COMPOSITION, SCENE_IMPORTER_CLASS_ID, FAMILY_SCENE_DATA, "int://SceneImport.html",
    nullptr, false};
const ClassInfoC SCENE_TO_IMAGE_CLASS_INFO = {"Scene to Image",
                                              "Scene to Image",
                                              CLASS_KIND_COMPOSITION_IMAGE,
                                              SCENE_TO_IMAGE_CLASS_ID,
                                              FAMILY_IMAGE_DATA,
                                              "int://SceneToImageImport.html",
                                              nullptr,
                                              false};
const ClassInfoC SCENE_EFFECT_CLASS_INFO = {
    "Scene Effect", "Scene Effect",           CLASS_KIND_EFFECT, SCENE_EFFECT_CLASS_ID,
    FAMILY_EFFECT,  "int://SceneEffect.html", nullptr,           false};

}  // namespace PluginClass
