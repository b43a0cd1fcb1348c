# The network output server, tested over loopback with a toolkit-free event loop.
tarvex_test_dir(netserver unit tarvex_program)
