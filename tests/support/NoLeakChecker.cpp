// ThreadSanitizer has no leak checker: the cases that turn leak detection off
// around a worker they let go still link and run under it.
extern "C" void __lsan_disable() {}
extern "C" void __lsan_enable() {}
