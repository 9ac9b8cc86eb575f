// kalindro <subcommand> ...: the production tool (tool_app.h).
#include "tools/tool_app.h"

int main(int argc, char** argv) { return run_tool(argc, argv); }
