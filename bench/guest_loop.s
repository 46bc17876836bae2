@ A loop of loads, arithmetic, stores and a branch, in ARM code or, if THUMB is 1, in THUMB code.
@ R0 points at two words, and R1 is the number of rounds.
        .syntax unified
        .if THUMB
        .thumb
        .else
        .arm
        .endif

loop:   ldr     r2, [r0]
        ldr     r3, [r0, #4]
        adds    r2, r2, r3
        lsls    r4, r2, #3
        eors    r3, r3, r4
        adds    r3, r3, r1
        str     r2, [r0]
        str     r3, [r0, #4]
        subs    r1, r1, #1
        bne     loop
