#pragma once
// kalindro render PROJECT.dmo --at T1,T2,... [--size WxH] --out DIR
// kalindro render PROJECT.dmo --from T0 --to T1 --fps F [--size WxH] --out DIR
// Draws frames exactly as the player's main loop does at those song times,
// in a hidden window, and writes them as PNG: DIR/tick_T.png for --at,
// DIR/frame_NNNNN.png for a sequence (times T0 <= t < T1 at F frames per
// second of song time).
int run_render_command(int argc, char** argv);
