# The project's Markdown files as a reader sees them, as GitHub shows them: every code block, for
# CI to run or compare and for the tests to take their commands from, the HTML, and every link,
# which must lead somewhere; and the commands of a block, as the shell reads them.
#
# Sourced from the project's directory by .ci/run and by the tests, which define fail.
# md_read_all sets, for every code block in the order of the files, README.md's first, and of
# their lines:
# - md_texts: its text;
# - md_kinds: for commands that a reader runs in one shell, that shell: "bash" for a bash block,
#   "sh" for a sh or shell block; or "output", what such commands print, from a block without a
#   language;
# - md_places: FILE:LINE;
# - md_words: the words after the language in its info string, each between spaces, as
#   HACKING.md explains them: what CI is to do with the block;
# - md_cmake: the CMake version that its words say it needs, or nothing.
# and md_files, the files. A file without a block, or without HTML, is as welcome as any.
# md_check_all fails where HTML may show what CI neither runs nor compares, or a link leads
# nowhere.

# cmark-gfm, the reference parser of GitHub's Markdown, gives each file as XML. There every code
# block and every piece of raw HTML is an element of its own, whose text holds no '<', since '<'
# is escaped, and whose sourcepos begins with its first line.
md_xml() { # FILE
    cmark-gfm --sourcepos --to xml -e table -e strikethrough -e autolink -e tagfilter -e tasklist \
        "$1"
}
md_unescape() { # TEXT
    local text=$1
    text=${text//'&lt;'/'<'} text=${text//'&gt;'/'>'} text=${text//'&quot;'/'"'}
    REPLY=${text//'&amp;'/'&'}
}

# HTML that only formats text, as GitHub shows it, and comments, which hide what they hold. Any
# other, such as <pre> or <script>, could show or run what CI neither runs nor compares.
md_formatting=' a abbr b bdi bdo blockquote br caption cite code col colgroup dd del details dfn div
    dl dt em h1 h2 h3 h4 h5 h6 hr i img ins kbd li mark ol p q rp rt ruby s samp small span strike
    strong sub summary sup table tbody td tfoot th thead time tr tt u ul var wbr '
md_check_html() { # PLACE HTML
    local html=$2 tag
    while [[ $html == *'<!--'* ]]; do
        [[ ${html#*'<!--'} == *'-->'* ]] || fail "$1: an HTML comment that does not end: $2"
        html=${html%%'<!--'*}${html#*'-->'}
    done
    while [[ $html =~ \<\/?([A-Za-z][A-Za-z0-9]*) ]]; do
        html=${html#*"${BASH_REMATCH[0]}"}
        tag=${BASH_REMATCH[1],,}
        [[ $md_formatting == *[[:space:]]"$tag"[[:space:]]* ]] ||
            fail "$1: <$tag> is HTML that may show what CI neither runs nor compares; CI takes" \
                "HTML that formats text, and comments"
    done
}

# The words that a block of commands may say of itself, after its language, and needs-cmake-<x.y>.
md_known_words=' root runs-tests warnings-are-errors checks-format checks-page '

md_read() { # FILE
    local file=$1 rest element place parts words word text kind cmake
    local code='<code_block sourcepos="([0-9]+):[^"]*"( info="([^"]*)")? xml:space="preserve">'
    code+='([^<]*)</code_block>'
    rest=$(md_xml "$file") || fail "cmark-gfm cannot read $file"
    while [[ $rest =~ $code ]]; do
        element=${BASH_REMATCH[0]} place=$file:${BASH_REMATCH[1]}
        rest=${rest#*"$element"}
        md_unescape "${BASH_REMATCH[3]}"
        read -ra parts <<<"$REPLY"
        md_unescape "${BASH_REMATCH[4]}"
        text=$REPLY
        case ${parts[0]-} in
        sh | shell) kind=sh ;;
        bash) kind=bash ;;
        '') kind=output ;;
        *) fail "$place: a ${parts[0]} block, which CI neither runs nor compares." \
            "CI runs sh, bash and shell blocks, and compares a block without a language with" \
            "what the block before it printed; code to read belongs in a file of its own" ;;
        esac
        cmake='' words=' '
        for word in "${parts[@]:1}"; do
            if [[ $word =~ ^needs-cmake-([0-9]+(\.[0-9]+)*)$ ]]; then
                cmake=${BASH_REMATCH[1]}
            elif [[ $md_known_words != *" $word "* ]]; then
                fail "$place: '$word' in the block's info string is no word that CI knows;" \
                    "HACKING.md lists them"
            fi
            words+="$word "
        done
        [[ $words != *' warnings-are-errors '* || $words == *' runs-tests '* ]] ||
            fail "$place: warnings-are-errors says what the builds of a block that runs tests" \
                "do, and this block does not say runs-tests"
        md_texts+=("$text") md_kinds+=("$kind") md_places+=("$place")
        md_words+=("$words") md_cmake+=("$cmake")
    done
}
md_read_all() {
    local all file
    md_texts=() md_kinds=() md_places=() md_words=() md_cmake=()
    # README.md comes first, since its blocks install what the others need.
    all=$(find . \( -path ./build -o -path ./.git \) -prune -o -name '*.md' -printf '%P\n' |
        LC_ALL=C sort)
    mapfile -t md_files < <(grep -x 'README\.md' <<<"$all"; grep -vx 'README\.md' <<<"$all")
    for file in "${md_files[@]}"; do
        md_read "$file"
    done
}

# The commands of a block, as the shell reads them, in md_commands: each whole, however it is
# wrapped, without its comments, as bash prints it back. Defining a function of the block runs
# none of it.
md_split() { # TEXT
    local listing line command=''
    md_commands=()
    listing=$(bash -c 'eval "md_block() {
$1
}" && declare -f md_block' md_split "$1") || fail "bash cannot read this block: $1"
    while IFS= read -r line; do
        # bash indents each command of the function by four spaces. A command that it prints on
        # more lines than one, such as an if, or one with a here-document, goes on until the lines
        # so far are whole: bash reads them without a complaint, and so without a warning of a
        # here-document that has not ended. Only its first line loses the indent, since the
        # lines of a here-document, or of a quoted string, are the command's own.
        if [[ -n $command && $line == '    '[!\ ]* ]] && md_whole "$command"; then
            md_commands+=("${command%;}")
            command=''
        fi
        if [[ -z $command ]]; then
            command=${line#    }
        else
            command+=$'\n'$line
        fi
    done < <(sed '1,2d;$d' <<<"$listing")
    [[ -z $command ]] || md_commands+=("${command%;}")
}
md_whole() { # COMMANDS
    local complaint
    complaint=$(bash -n 2>&1 <<<"$1") && [[ -z $complaint ]]
}

# Each link within the project leads somewhere: to a file or directory that is there, to a line
# of a file, or to a heading of a Markdown file, which makes that anchor. A link to another site is
# not followed: CI has no network. GitHub makes a heading's anchor of its text: lowercased, each
# space made a hyphen, each character dropped but a letter or a digit, of any script, a hyphen and
# an underscore; to a heading whose anchor an earlier one has taken, it adds -1, or -2, and so on.
# The shell reads letters by its locale, so it takes a UTF-8 one here. GitHub numbers the lines of
# a file that it does not render, or that ?plain=1 asks it to show as it is, and #L<n> or
# #L<n>-L<m> marks them. Any other query leaves the file as it is.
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
    local from=$1 link target query fragment lines
    while IFS= read -r link; do
        md_unescape "$link"
        link=$REPLY
        [[ $link != *://* && $link != mailto:* ]] || continue
        target=${link%%'#'*} fragment=${link#"$target"}
        query=${target#"${target%%'?'*}"} target=${target%%'?'*}
        target=${target:-$from}
        [[ $target == /* ]] || target=$(dirname "$from")/$target
        [[ -e $target ]] || fail "$from links to $link, which the project does not hold"
        [[ -n $fragment ]] || continue
        if [[ $target == *.md && $query != *plain=1* ]]; then
            md_anchors "$target"
            [[ $REPLY == *" $fragment "* ]] || fail "$from links to $link, which no heading makes"
        else
            lines=$(wc -l <"$target")
            [[ $fragment =~ ^#L([1-9][0-9]*)(-L([1-9][0-9]*))?$ ]] &&
                ((BASH_REMATCH[1] <= lines && ${BASH_REMATCH[3]:-0} <= lines)) ||
                fail "$from links to $link, which is no line of that file"
        fi
    done < <(md_xml "$from" | sed -nE 's/.* destination="([^"]*)".*/\1/p')
}
md_check_all() {
    local file rest html
    html='<(html_block|html_inline) sourcepos="([0-9]+):[^"]*" xml:space="preserve">'
    html+='([^<]*)</(html_block|html_inline)>'
    for file in "${md_files[@]}"; do
        rest=$(md_xml "$file") || fail "cmark-gfm cannot read $file"
        while [[ $rest =~ $html ]]; do
            rest=${rest#*"${BASH_REMATCH[0]}"}
            md_unescape "${BASH_REMATCH[3]}"
            md_check_html "$file:${BASH_REMATCH[2]}" "$REPLY"
        done
        md_check_links "$file"
    done
}
