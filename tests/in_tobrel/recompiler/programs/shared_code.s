@ One word that is code in both states. ARM code leaves the PC in R2, and THUMB code in R1.
        .arm
        .word   0xE28F2000      @ ARM: add r2, pc, #0. THUMB: movs r0, #0; then a branch to thumbEnd.
        swi     0x060000

        .org    0x524
        .thumb
thumbEnd:
        mov     r1, pc
        swi     0x06
