/* A static i386 program without libc that executes one SSE2 instruction and
 * then exits with status 0. On a processor without SSE2 the instruction
 * raises #UD and the program dies of SIGILL: the i386 guest of the VM tier
 * (tests/vm/guest-i386.sh) runs it to prove that its processor really
 * lacks SSE2, which the CPUID flags alone would not show. */
    .text
    .globl _start
_start:
    paddq %xmm1, %xmm0          /* SSE2 only: SSE has no 64-bit lane adds */
    movl $1, %eax               /* exit(0) through the i386 system call gate */
    xorl %ebx, %ebx
    int $0x80
    .section .note.GNU-stack, "", @progbits
