# Lays out the Windows program as a user gets it and packs it twice: as
# NAME.zip and as the installer NAME-setup.exe. Run by the win32_packages
# target with -DPROGRAM, FONT, FONT_LICENSE, SOURCE, OUTPUT, NAME, VERSION,
# PUBLISHER, MAKENSIS and SCULPTURES (the example files).
#
#   bin\lumarind.exe
#   share\lumarind\data\Gotham-Light.otf              the default font, DejaVu Sans
#   share\lumarind\data\Gotham-Light.otf.LICENSE.txt  its licence
#   share\lumarind\sculptures\*.json                  the example sculptures
#   LICENSE.txt, README.txt                           Lumarind's own (.txt: Windows opens them)
set(stage ${OUTPUT}/${NAME})
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage}/bin ${stage}/share/lumarind/data ${stage}/share/lumarind/sculptures)
file(COPY_FILE ${PROGRAM} ${stage}/bin/lumarind.exe)
file(COPY_FILE ${FONT} ${stage}/share/lumarind/data/Gotham-Light.otf)
file(COPY_FILE ${FONT_LICENSE} ${stage}/share/lumarind/data/Gotham-Light.otf.LICENSE.txt)
foreach(example ${SCULPTURES})
  get_filename_component(name ${example} NAME)
  file(COPY_FILE ${example} ${stage}/share/lumarind/sculptures/${name})
endforeach()
file(COPY_FILE ${SOURCE}/LICENSE ${stage}/LICENSE.txt)
file(COPY_FILE ${SOURCE}/README.md ${stage}/README.txt)

# The zip holds the layout at its top: Windows' "Extract all" makes the folder.
file(REMOVE ${OUTPUT}/${NAME}.zip)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUTPUT}/${NAME}.zip --format=zip "--mtime=2000-01-01 00:00:00 UTC"
                        bin share LICENSE.txt README.txt
                WORKING_DIRECTORY ${stage} COMMAND_ERROR_IS_FATAL ANY)

execute_process(COMMAND ${MAKENSIS} -V2 -NOCD -DSTAGE=${stage} -DOUTFILE=${OUTPUT}/${NAME}-setup.exe
                        -DVERSION=${VERSION} "-DPUBLISHER=${PUBLISHER}" -DICON=${SOURCE}/data/icons/lumarind.ico
                        ${SOURCE}/packaging/win32/lumarind.nsi
                COMMAND_ERROR_IS_FATAL ANY)
