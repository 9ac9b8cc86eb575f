#pragma once
// A loaded production as a readable tree: composition settings, layers and
// effects with their time segments and every parameter's value or key count,
// the file list with folders and classes. Printed from production_to_json,
// the one walk of a production, so the text and JSON forms carry the same.
#include <cstdio>

class ProductionC;

void print_production(const ProductionC& production, FILE* out);
