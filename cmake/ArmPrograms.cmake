# Guest programs for the DS.

# kazo_arm_program(TARGET NAME SOURCE [ADDRESS address] [INCLUDES file...] [DEFINES symbol=value...])
# Assembles SOURCE, links it to run at ADDRESS (the start of main RAM by default), and gives TARGET its bytes as
# `kazo::guest::NAME` in "guest/NAME.h". INCLUDES are the files beside it that it reads with .include.
function(kazo_arm_program target name source)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "ADDRESS" "INCLUDES;DEFINES")
  if(NOT arg_ADDRESS)
    set(arg_ADDRESS 0x02000000)
  endif()
  find_program(ARM_AS arm-none-eabi-as REQUIRED)
  find_program(ARM_LD arm-none-eabi-ld REQUIRED)
  find_program(ARM_OBJCOPY arm-none-eabi-objcopy REQUIRED)

  cmake_path(ABSOLUTE_PATH source)
  cmake_path(GET source PARENT_PATH folder)
  list(TRANSFORM arg_INCLUDES PREPEND "${folder}/")
  list(TRANSFORM arg_DEFINES PREPEND "--defsym=")
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${name}")
  add_custom_command(OUTPUT "${output}.bin"
    COMMAND "${ARM_AS}" -march=armv5te --fatal-warnings -I "${folder}" ${arg_DEFINES} -o "${output}.o" "${source}"
    COMMAND "${ARM_LD}" -N --no-warn-rwx-segments -Ttext=${arg_ADDRESS} -e ${arg_ADDRESS} -o "${output}.elf" "${output}.o"
    COMMAND "${ARM_OBJCOPY}" -O binary "${output}.elf" "${output}.bin"
    DEPENDS "${source}" ${arg_INCLUDES} VERBATIM)
  kazo_embed(${target} ${name} "${output}.bin")
endfunction()
