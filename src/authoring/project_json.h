#pragma once
// A loaded production as JSON for scripts: the tree `kalindro info` prints
// (project_printer.h), with numbers as numbers, flags and class identifiers
// as "0x%08x" texts and each time segment as its offset and active spans.
#include "authoring/description_format.h"

class CompositionC;
class ProductionC;

JsonT production_to_json(const ProductionC& production);
// [{"name", "tick", "time": "M:SS.mmm", "seconds"}], in the composition's order.
JsonT markers_to_json(const CompositionC& composition);
