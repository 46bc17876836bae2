@ Returns three times from IRQ mode to System mode through the stack, and halts in System mode.
        .arm
        ldr     sp, =0x02200000
        msr     cpsr_c, #0x92
        ldr     sp, =0x02100000
        mov     r4, #3
        b       handler

handler:
        msr     spsr_fsxc, #0x1F
        adr     lr, back
        stmfd   sp!, {r0-r3, lr}
        ldmfd   sp!, {r0-r3, pc}^

back:   subs    r4, r4, #1
        beq     done
        msr     cpsr_c, #0x92
        b       handler

done:   swi     0x060000
