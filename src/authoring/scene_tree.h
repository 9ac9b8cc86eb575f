#pragma once
// What `kalindro info` shows of an imported 3-D scene: its timing and
// duration, the node tree with each node's kind, the meshes with their
// vertex and face counts, the cameras, lights and materials. The JSON form
// is the one source; the text form is printed from it, so both carry the
// same.
#include <cstdio>
#include <string>

#include "authoring/description_format.h"

class AsxSceneC;
class CompositionC;
class ImportListC;

// `composition` gives the tempo the duration is counted in (null: no tick
// count); `files` numbers the textures.
JsonT scene_tree_json(AsxSceneC& scene, const CompositionC* composition, const ImportListC* files);

// The tree of scene_tree_json as indented lines, each starting with `indent`.
void print_scene_tree(const JsonT& tree, const std::string& indent, FILE* out);
