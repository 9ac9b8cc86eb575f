#pragma once
// The timing scenes use where none is given (120 beats per minute, 4 units
// per beat): an "ASX Player" drawn without a time context, and an import
// whose context names no production timing.
class TimeBaseC;

const TimeBaseC& asx_default_time_base();
