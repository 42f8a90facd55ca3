/* Reads a MYM tune frame by frame, as a player would, and prints each frame's 14 register values.
 *   print_frames tune.mym
 * The decoder keeps its state in the tonvert_mym_decoder below and reads the file as it goes, a
 * block of 128 frames at a time; nothing is allocated. */
#include <stdio.h>
#include <tonvert/tonvert.h>

/* Reads the file that `context` is; the decoder asks only for what it needs. */
static ptrdiff_t read_file(void* context, uint8_t* buffer, size_t capacity) {
    size_t got = fread(buffer, 1, capacity, (FILE*)context);
    return got == 0 && ferror((FILE*)context) ? -1 : (ptrdiff_t)got;
}

int main(int argc, char** argv) {
    tonvert_mym_decoder decoder;
    uint8_t registers[TONVERT_REGISTER_COUNT];
    tonvert_status status;
    size_t frame = 0;
    FILE* file;
    int r;

    if (argc != 2) {
        fputs("usage: print_frames tune.mym\n", stderr);
        return 2;
    }
    file = fopen(argv[1], "rb");
    if (file == NULL) {
        perror(argv[1]);
        return 1;
    }
    status = tonvert_mym_open(&decoder, read_file, file);
    if (status == TONVERT_OK) {
        printf("%zu frames\n", tonvert_mym_frame_count(&decoder));
    }
    while ((status = tonvert_mym_next_frame(&decoder, registers)) == TONVERT_OK) {
        printf("%5zu:", frame++);
        for (r = 0; r < TONVERT_REGISTER_COUNT; ++r) {
            printf(" %02X", registers[r]);
        }
        putchar('\n');
    }
    fclose(file);
    if (status != TONVERT_END) {
        fprintf(stderr, "%s: %s\n", argv[1], tonvert_status_string(status));
        return 1;
    }
    return 0;
}
