@ Calls the BIOS, each call with arguments that give it work, and starts over. Calls that the processor's BIOS lacks
@ do nothing.

        .include "../tests/fixtures/twosf/ds.inc"

        .equ    Output, 0x02200000

@ Loads r0, r1 and r2, and calls.
.macro  call    number, first=0, second=0, third=0
        ldr     r0, =\first
        ldr     r1, =\second
        ldr     r2, =\third
        swi     \number << 16
.endm

start:
        call    0x03, 16
        call    0x08, 1
        call    Div, -1000, 7
        call    0x0B, words, Output, 1 << 26 | 4
        call    0x0B, words, Output, 1 << 24 | 8
        call    0x0C, words, Output, 8
        call    0x0D, 1000000
        call    0x0E, 0xFFFF, words, 16
        call    0x0F
        call    0x10, words, Output, unpacking
        call    0x11, lz77, Output
        call    0x12, lz77, Output
        call    0x13, huffman, Output
        call    0x14, runs, Output
        call    0x15, runs, Output
        call    0x16, differences8, Output
        call    0x18, differences16, Output
        call    0x1A, 17
        call    GetPitchTable, 300
        call    GetVolumeTable, 500
        call    0x1D
        b       start

        .ltorg
        .balign 4
words:  .word   0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210
unpacking:
        .hword  4
        .byte   1, 8
        .word   0x80000001
@ 8 bytes, then the same 8 again.
lz77:   .word   0x10 | 16 << 8
        .byte   0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0x80, 0x50, 0x07
        .balign 4
@ A tree of two leaves, and a word of alternating bits.
huffman:
        .word   0x28 | 8 << 8
        .byte   1, 0xC0, 'A', 'B'
        .word   0x55000000
runs:   .word   0x30 | 16 << 8
        .byte   0x8D, 0x42
        .balign 4
differences8:
        .word   0x81 | 8 << 8
        .byte   1, 2, 3, 4, 5, 6, 7, 8
differences16:
        .word   0x82 | 8 << 8
        .hword  1, 2, 3, 4
