/* CRC-32 of a file with zlib's crc32, read in large pieces: the program a user would write. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

int main(int argc, char** argv) {
    static unsigned char buf[1 << 20];
    if (argc != 2) return 2;
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0) return perror(argv[1]), 1;
    uLong crc = crc32(0L, Z_NULL, 0);
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) crc = crc32(crc, buf, (uInt)n);
    if (n < 0) return perror(argv[1]), 1;
    close(fd);
    printf("%ld\n", (long)(int)crc);
    return 0;
}
