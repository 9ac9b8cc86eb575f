#pragma once
// kalindro info PROJECT: the project as a readable tree; load errors on
// stderr and exit 1 when the load fails (the part that loaded is printed).
int run_info_command(int argc, char** argv);
