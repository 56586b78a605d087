vro_bench(analysis DEPS core_analysis)
