@ Counts its rounds in R4, in the same block as a call of IntrWait.
        .arm
loop:   add     r4, r4, #1
        mov     r0, #0
        mov     r1, #1
        swi     0x040000
        b       loop
