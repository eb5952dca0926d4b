// A library for the tests of the plug-in library search and of the crash handler: found next
// to the test program, loaded at run time, and able to crash in a function of its own.

extern "C" __attribute__((visibility("default"))) int vtTestPluginAnswer()
{
    return 42;
}

// Writes through the pointer it is given; a null pointer crashes here, in this named frame.
extern "C" __attribute__((noinline, visibility("default"))) void vtTestPluginCrash(volatile int* target)
{
    *target = 42;
}
