// window_proc
