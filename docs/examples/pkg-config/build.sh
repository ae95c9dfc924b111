${CC:-cc} -o consumer consumer.c $(pkg-config --cflags --libs tarnwick)
./consumer
