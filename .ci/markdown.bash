# The project's Markdown files as a reader sees them: every code block that they show, for CI to
# run or compare, and every link, which must lead somewhere.
#
# Sourced by .ci/run in the project's directory. Reads fail, from .ci/run. Defines:
# - shown PREFIX [output]: sets REPLY to the one sh block whose first command begins with PREFIX,
#   which counts as used; with "output", also REPLY_OUTPUT to the block of output that must follow
#   it, which the caller compares, and which counts as used too.
# - first_output: sets REPLY to the first block of README.md, which shows what the program prints,
#   and counts it as used.
# - every_block_used: fails if a block has not been taken by one of the two.
# and the arrays md_texts, md_kinds, md_places and md_used that those share.

# cmark-gfm, the reference parser of GitHub's Markdown, gives each file as XML. There every code
# block and every piece of raw HTML is an element of its own, whose text holds no '<', since '<' is
# escaped, and whose sourcepos begins with its first line.
md_xml() { # FILE
    cmark-gfm --sourcepos --to xml -e table -e strikethrough -e autolink -e tagfilter -e tasklist \
        "$1"
}
md_unescape() { # TEXT
    local text=$1
    text=${text//'&lt;'/'<'} text=${text//'&gt;'/'>'} text=${text//'&quot;'/'"'}
    REPLY=${text//'&amp;'/'&'}
}

# Every block, in the order of the files and of their lines. A block is "sh", commands that a
# reader runs in one shell, or "", what such commands print: its place says which. A reader sees
# every block, in a blockquote or a list item too, and raw HTML, which may show yet more; so any
# other block, and any HTML but a comment, which hides what it holds, fails the run.
md_texts=() md_kinds=() md_places=() md_used=()
mapfile -t md_files < <(find . \( -path ./build -o -path ./.git \) -prune -o -name '*.md' \
    -printf '%P\n' | sort)
md_read_blocks() { # FILE
    local file=$1 element rest kind at info text comment
    element='<(code_block|html_block|html_inline) sourcepos="([0-9]+):[^"]*"( info="([^"]*)")?'
    element+=' xml:space="preserve">([^<]*)</(code_block|html_block|html_inline)>'
    rest=$(md_xml "$file")
    local elements
    elements=$(grep -Eo '<(code_block|html_block|html_inline) ' <<<"$rest" | wc -l)
    local parsed=0
    while [[ $rest =~ $element ]]; do
        rest=${rest#*"${BASH_REMATCH[0]}"}
        ((++parsed))
        kind=${BASH_REMATCH[1]} at="$file:${BASH_REMATCH[2]}" info=${BASH_REMATCH[4]}
        md_unescape "${BASH_REMATCH[5]}"
        text=$REPLY
        if [[ $kind != code_block ]]; then
            comment=${text#'<!--'}
            comment=${comment%$'\n'}
            [[ $comment != "$text" && $comment == *'-->' &&
                ${comment%%'-->'*}'-->' == "$comment" ]] ||
                fail "$at: HTML that CI does not handle: $text"
            continue
        fi
        md_unescape "$info"
        [[ $REPLY == sh || -z $REPLY ]] || fail "$at: a code block that CI does not handle: $REPLY"
        md_texts+=("$text") md_kinds+=("$REPLY") md_places+=("$at") md_used+=('')
    done
    ((parsed == elements)) || fail "read $parsed of the $elements code blocks and HTML in $file"
}
for md_file in "${md_files[@]}"; do
    md_read_blocks "$md_file"
done

# A command's first line: the block's first line that is neither empty nor a comment.
md_first_command() { # TEXT
    local line
    while IFS= read -r line; do
        [[ -z $line || $line == '#'* ]] || break
    done <<<"$1"
    REPLY=$line
}

shown() { # PREFIX [output]
    local i found=()
    for i in "${!md_texts[@]}"; do
        [[ ${md_kinds[i]} == sh ]] || continue
        md_first_command "${md_texts[i]}"
        [[ $REPLY != "$1"* ]] || found+=("$i")
    done
    ((${#found[@]} == 1)) ||
        fail "the Markdown files have ${#found[@]} sh blocks whose first command begins with '$1'"
    i=${found[0]}
    md_used[i]=1
    if [[ ${2-} == output ]]; then
        local next=$((i + 1))
        [[ ${md_kinds[next]-sh} == '' && ${md_places[next]%%:*} == "${md_places[i]%%:*}" ]] ||
            fail "${md_places[i]}: no block of output follows this block"
        md_used[next]=1
        REPLY_OUTPUT=${md_texts[next]}
    fi
    REPLY=${md_texts[i]}
    echo "+ ${md_places[i]}:"$'\n'"$REPLY" >&2
}

first_output() {
    local i
    for i in "${!md_texts[@]}"; do
        [[ ${md_places[i]} == README.md:* ]] && break
    done
    [[ ${md_places[i]} == README.md:* && ${md_kinds[i]} == '' ]] ||
        fail "README.md does not begin with a block of what the program prints"
    md_used[i]=1
    REPLY=${md_texts[i]}
}

every_block_used() {
    local i
    for i in "${!md_texts[@]}"; do
        [[ -n ${md_used[i]} ]] || fail "${md_places[i]}: a block that CI does not run or compare"
    done
}

# Each link within the project leads somewhere: to a file or directory that is there, to a line
# of a file, or to a heading of a Markdown file, which makes that anchor. A link to another site is
# not followed: CI has no network. GitHub makes a heading's anchor of its text: lowercased, each
# space made a hyphen, each character dropped but a letter or a digit, of any script, a hyphen and
# an underscore; to a heading whose anchor an earlier one has taken, it adds -1, or -2, and so on.
# The shell reads letters by its locale, so it takes a UTF-8 one here. GitHub numbers the lines of
# a file that it does not render, and #L<n> or #L<n>-L<m> marks them.
md_anchors() { # FILE
    local rest heading anchor unique anchors=' '
    local -A taken=()
    rest=$(md_xml "$1")
    while [[ $rest == *'<heading '* ]]; do
        rest=${rest#*'<heading '}
        heading=$(grep -oE '<(text|code) [^>]*>[^<]*<' <<<"${rest%%'</heading>'*}" |
            sed -E 's/^<[^>]*>//; s/<$//' | tr -d '\n')
        md_unescape "$heading"
        anchor=$(LC_ALL=C.UTF-8 bash -c 'heading=${1,,} heading=${heading//[^[:alnum:] _-]/}
            printf "%s" "${heading// /-}"' anchor "$REPLY")
        # The keys start with '#', since an anchor may be empty and a key may not.
        unique=$anchor
        while [[ -n ${taken["#$unique"]+taken} ]]; do
            taken["#$anchor"]=$((${taken["#$anchor"]} + 1))
            unique=$anchor-${taken["#$anchor"]}
        done
        taken["#$unique"]=0
        anchors+="#$unique "
    done
    REPLY=$anchors
}
md_check_links() { # FILE
    local from=$1 link target fragment lines
    while IFS= read -r link; do
        md_unescape "$link"
        link=$REPLY
        [[ $link != *://* && $link != mailto:* ]] || continue
        target=${link%%'#'*} fragment=${link#"$target"}
        target=${target:-$from}
        [[ $target == /* ]] || target=$(dirname "$from")/$target
        [[ -e $target ]] || fail "$from links to $link, which the project does not hold"
        [[ -n $fragment ]] || continue
        if [[ $target == *.md ]]; then
            md_anchors "$target"
            [[ $REPLY == *" $fragment "* ]] || fail "$from links to $link, which no heading makes"
        else
            lines=$(wc -l <"$target")
            [[ $fragment =~ ^#L([1-9][0-9]*)(-L([1-9][0-9]*))?$ ]] &&
                ((BASH_REMATCH[1] <= lines && ${BASH_REMATCH[3]:-0} <= lines)) ||
                fail "$from links to $link, which is no line of that file"
        fi
    done < <(md_xml "$from" | grep -oE ' destination="[^"]*"' |
        sed -E 's/^ destination="//; s/"$//')
}
for md_file in "${md_files[@]}"; do
    md_check_links "$md_file"
done
