# One Markdown document as one self-contained HTML page, for the release's docs folder: the
# converter's HTML inside a page with its style inline, and links to the other documents
# rewritten from their .md files to their .html pages.
# cmake -DCMARK=cmark-gfm -DINPUT=doc.md -DOUTPUT=doc.html -P markdown_page.cmake
cmake_minimum_required(VERSION 3.25)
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

# Headings get the ids links use (#part): the text without markup, lower case, without
# punctuation, blanks as hyphens, and -1, -2 ... after a repeated one.
string(REGEX MATCHALL "<h[1-6]>[^\n]*</h[1-6]>" headings "${body}")
set(done "")
set(rest "${body}")
set(seen "")
foreach(heading IN LISTS headings)
  string(REGEX REPLACE "<[^>]*>" "" slug "${heading}")
  string(REPLACE "&amp;" "&" slug "${slug}")
  string(REPLACE "&lt;" "<" slug "${slug}")
  string(REPLACE "&gt;" ">" slug "${slug}")
  string(REPLACE "&quot;" "\"" slug "${slug}")
  string(TOLOWER "${slug}" slug)
  string(REGEX REPLACE "[]!\"#$%&'()*+,./:;<=>?@[\\^`{|}~]" "" slug "${slug}")
  string(REPLACE " " "-" slug "${slug}")
  set(id "${slug}")
  set(n 0)
  while(id IN_LIST seen)
    math(EXPR n "${n} + 1")
    set(id "${slug}-${n}")
  endwhile()
  list(APPEND seen "${id}")
  string(FIND "${rest}" "${heading}" at)
  string(SUBSTRING "${rest}" 0 ${at} before)
  string(LENGTH "${heading}" length)
  math(EXPR after "${at} + ${length}")
  string(SUBSTRING "${rest}" ${after} -1 rest)
  string(REGEX REPLACE "^<h([1-6])>" "<h\\1 id=\"${id}\">" heading "${heading}")
  string(APPEND done "${before}${heading}")
endforeach()
set(body "${done}${rest}")

# The page's title: its first heading, without markup.
string(REGEX MATCH "<h1[^>]*>([^<]*)</h1>" heading "${body}")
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
