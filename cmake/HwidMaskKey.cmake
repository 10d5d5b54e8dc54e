# The XOR masking that the scramble key and the application key share, so
# that no object built from a key holds it as a plain string.
#
# hwid_mask_key(KEY MULTIPLIER OFFSET MASKED_VAR MASK_VAR) sets MASKED_VAR
# and MASK_VAR to the masked bytes of KEY and their masks, as C array
# initialisers. The mask of byte i is 0x80 | ((i * MULTIPLIER + OFFSET) &
# 0x7F): its high bit is set, so no masked byte of a printable ASCII key is
# printable and `strings` finds nothing. An empty key still gives one byte,
# since C++ has no empty arrays; the key's length says how many count.
function(hwid_mask_key Key Multiplier Offset MaskedVar MaskVar)
    string(LENGTH "${Key}" Length)
    set(MaskedBytes 0)
    set(MaskBytes 0)
    if(Length GREATER 0)
        set(MaskedBytes "")
        set(MaskBytes "")
        math(EXPR Last "${Length} - 1")
        foreach(Index RANGE ${Last})
            string(SUBSTRING "${Key}" ${Index} 1 Character)
            string(HEX "${Character}" Code)
            math(EXPR Mask "0x80 | ((${Index} * ${Multiplier} + ${Offset}) & 0x7F)" OUTPUT_FORMAT HEXADECIMAL)
            math(EXPR Masked "0x${Code} ^ ${Mask}" OUTPUT_FORMAT HEXADECIMAL)
            list(APPEND MaskedBytes ${Masked})
            list(APPEND MaskBytes ${Mask})
        endforeach()
    endif()
    list(JOIN MaskedBytes ", " Masked)
    list(JOIN MaskBytes ", " Masks)
    set(${MaskedVar} "${Masked}" PARENT_SCOPE)
    set(${MaskVar} "${Masks}" PARENT_SCOPE)
endfunction()
