# The online journal for recovery: its CPU share, the time a kill costs, and a restore against a load.
vro_bench(recovery DEPS vro_core)
