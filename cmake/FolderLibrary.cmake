# A folder's headers are reached by the folder's path under src/ ("core/Name.h",
# "engine/model/Name.h") through a directory that holds that folder alone, and
# only by what links the folder's library: an include against the layering does
# not compile.
function(quillbrook_folder_headers target)
    file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "." rootName ${path})
    set(root ${PROJECT_BINARY_DIR}/include/${rootName})
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${path} SYMBOLIC)
    target_include_directories(${target} PUBLIC ${root})
endfunction()
