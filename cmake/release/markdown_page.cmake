# One Markdown document as one self-contained HTML page, for the release's docs folder: the
# converter's HTML inside a page with its style inline, and links to the other documents
# rewritten from their .md files to their .html pages.
# cmake -DCMARK=cmark-gfm -DINPUT=doc.md -DOUTPUT=doc.html -P markdown_page.cmake
foreach(var CMARK INPUT OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "markdown_page.cmake needs -D${var}=...")
  endif()
endforeach()

execute_process(
  COMMAND ${CMARK} --extension table --extension autolink --extension strikethrough ${INPUT}
  OUTPUT_VARIABLE body
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${CMARK} failed on ${INPUT}")
endif()

# Relative links only: "x.md" and "x.md#part" (never http:// ones) go to "x.html".
string(REGEX REPLACE "href=\"([^\":#]+)\\.md\"" "href=\"\\1.html\"" body "${body}")
string(REGEX REPLACE "href=\"([^\":#]+)\\.md#" "href=\"\\1.html#" body "${body}")

# The page's title: its first heading, without markup.
string(REGEX MATCH "<h1>([^<]*)</h1>" heading "${body}")
set(title "${CMAKE_MATCH_1}")
if(title STREQUAL "")
  get_filename_component(title ${INPUT} NAME_WE)
endif()

file(READ ${CMAKE_CURRENT_LIST_DIR}/page.css style)
file(WRITE ${OUTPUT} "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">
<title>${title}</title>
<style>
${style}</style>
</head>
<body>
<main>
${body}</main>
</body>
</html>
")
