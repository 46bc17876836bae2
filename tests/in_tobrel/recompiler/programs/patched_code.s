@ Overwrites instructions in the middle of blocks, and adds up what they then do.
        .arm
@ Another block's, with a single byte: R4 gains 1, 1, 16 and 16.
        bl      addToR4
        bl      addToR4
        mov     r0, #16
        strb    r0, patched
        bl      addToR4
        bl      addToR4

@ Its own, which it has just run, from its first run on: R5 gains 1, 2, 3 and so on to 20.
        mov     r0, #1
        b       again
again:  add     r0, r0, #1
own:    add     r5, r5, #1
        strb    r0, own
        cmp     r0, #20
        bls     again
        swi     0x060000

addToR4:
        nop
patched:
        add     r4, r4, #1
        bx      lr
